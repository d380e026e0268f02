#pragma once
// Transforms and the 32-entry matrix stack.
//
// Conventions of the whole 3D side:
// - Row vectors: a point p maps to p x M, so x' = x.m[0][0] + y.m[1][0] + z.m[2][0] + m[3][0].
//   Rows 0..2 are the transformed axes, row 3 the translation; column 3 stays (0, 0, 0, 1).
//   transform_translate and transform_rotate act in the transform's own (local) frame.
// - Angles in degrees (single precision), looked up in the 2048-entry tables of trig.h.
// - The fixed-point copy of a matrix has 14 fraction bits (FIXED_ONE = 16384) in rows 0..2
//   and plain integers in the translation row.
// - Normals carry 10 fraction bits (1.0 = 1024); screen coordinates 4 (16 units a pixel).
// - Arithmetic is done in double and each element is rounded to float once, when stored.
// Every operation acts on the Transform that current_transform points at; push and pop
// only move while it points into transform_stack.

#include <cstdint>

constexpr int TRANSFORM_STACK_SIZE = 32;
constexpr int32_t FIXED_ONE = 16384;

struct Transform {
  int32_t fixed[4][4];  // fixed-point copy, valid while fixed_valid is 1
  float matrix[4][4];   // row-major, row-vector convention
  uint8_t fixed_valid;  // fixed matches matrix
  uint8_t is_identity;  // matrix is the one transform_identity set, unchanged since
};

extern const Transform identity_transform;               // both flags 1, fixed[3][3] = 16384
extern Transform transform_stack[TRANSFORM_STACK_SIZE];  // entry 0 the identity, the rest zero
extern Transform* current_transform;                     // what every operation acts on
extern int32_t transform_depth;                          // pushes not yet popped, 0..31

// The transform that every operation acts on.
Transform* transform_current();
// Copies the current transform into the next stack entry and moves onto it (ignored at 31).
void transform_push();
// Moves back to the previous stack entry, leaving the one left as it is (ignored at 0).
void transform_pop();
// Sets the current transform to identity_transform, flags included.
void transform_identity();
// Copies the 16 matrix elements, row-major.
void transform_get_matrix(float out[16]);
// matrix := matrix x m (m acts after the current matrix); clears both flags.
void transform_apply(const float m[16]);
// Moves the origin by (tx, ty, tz) in the local frame; clears both flags.
void transform_translate(float tx, float ty, float tz);
// Turns the local frame by angle degrees about axis 'x', 'y' or 'z' (either case); clears
// both flags, also for any other axis character, which changes nothing else.
void transform_rotate(float angle, char axis);
// Refreshes the fixed-point copy when fixed_valid is 0.
void transform_prepare_fixed();

// The same for transform t; current_transform is left as it was.
void transform_prepare_fixed_of(Transform& t);
// Sets transform t to an object's place in front of the camera: identity, moved `distance`
// along z, turned `yaw` degrees about y, then `pitch` about x. current_transform is left as
// it was.
void transform_place(Transform& t, float distance, float yaw, float pitch);
