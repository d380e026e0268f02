#pragma once
// Transforms and the 32-entry matrix stack.
//
// Conventions: row vectors (a point p maps to p x M; rows 0..2 are the transformed axes,
// row 3 the translation); angles in degrees, looked up in 2048-entry tables; the
// fixed-point copy of a matrix has 14 fraction bits (1.0 = 16384); normals elsewhere
// carry 10 fraction bits, screen coordinates 4. Every operation acts on the Transform
// that current_transform points at.

#include <cstdint>

constexpr int TRANSFORM_STACK_SIZE = 32;
constexpr int32_t FIXED_ONE = 16384;

struct Transform {
  int32_t fixed[4][4];    // fixed-point copy, valid while fixed_valid is 1
  float matrix[4][4];     // row-major, row-vector convention
  uint8_t fixed_valid;    // fixed matches matrix
  uint8_t is_identity;    // matrix is the one transform_identity set, unchanged since
};

extern const Transform identity_transform;
extern Transform transform_stack[TRANSFORM_STACK_SIZE];
extern Transform* current_transform;
extern int32_t transform_depth;

Transform* transform_current();
void transform_push();
void transform_pop();
void transform_identity();
void transform_get_matrix(float out[16]);
void transform_apply(const float m[16]);  // matrix := matrix x m
void transform_translate(float tx, float ty, float tz);
void transform_rotate(float angle, char axis);
void transform_prepare_fixed();
