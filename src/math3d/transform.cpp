// Transforms and the matrix stack.
#include "math3d/transform.h"

#include <cstring>
#include <functional>

#include "math3d/fixed.h"
#include "math3d/trig.h"

namespace {
constexpr Transform make_identity() {
  Transform t{};
  for (int i = 0; i < 4; ++i) {
    t.fixed[i][i] = FIXED_ONE;
    t.matrix[i][i] = 1.0f;
  }
  t.fixed_valid = 1;
  t.is_identity = 1;
  return t;
}

// Index of t in the stack, or -1 when it points at a Transform outside it (an object's
// own, the camera's). Push and pop step to the neighbouring Transform in memory, which is
// only another stack entry while the pointer is inside the stack.
int stack_slot(const Transform* t) {
  const std::less<const Transform*> before;
  if (before(t, transform_stack) || !before(t, transform_stack + TRANSFORM_STACK_SIZE)) return -1;
  return static_cast<int>(t - transform_stack);
}

void mark_changed(Transform& t) {
  t.fixed_valid = 0;
  t.is_identity = 0;
}
}  // namespace

constexpr Transform identity_value = make_identity();
const Transform identity_transform = identity_value;
Transform transform_stack[TRANSFORM_STACK_SIZE] = {identity_value};
Transform* current_transform = &transform_stack[0];
int32_t transform_depth = 0;

Transform* transform_current() {
  return current_transform;
}

void transform_push() {
  const int slot = stack_slot(current_transform);
  if (transform_depth >= TRANSFORM_STACK_SIZE - 1 || slot < 0 || slot >= TRANSFORM_STACK_SIZE - 1)
    return;
  ++transform_depth;
  transform_stack[slot + 1] = *current_transform;
  current_transform = &transform_stack[slot + 1];
}

void transform_pop() {
  const int slot = stack_slot(current_transform);
  if (transform_depth <= 0 || slot < 1) return;
  --transform_depth;
  current_transform = &transform_stack[slot - 1];
}

void transform_identity() {
  *current_transform = identity_transform;
}

void transform_get_matrix(float out[16]) {
  std::memcpy(out, current_transform->matrix, sizeof current_transform->matrix);
}

void transform_apply(const float m[16]) {
  float(&a)[4][4] = current_transform->matrix;
  float result[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = static_cast<double>(a[r][0]) * m[c];
      for (int k = 1; k < 4; ++k) sum += static_cast<double>(a[r][k]) * m[4 * k + c];
      result[r][c] = static_cast<float>(sum);
    }
  std::memcpy(a, result, sizeof result);
  mark_changed(*current_transform);
}

void transform_translate(float tx, float ty, float tz) {
  float(&a)[4][4] = current_transform->matrix;
  for (int c = 0; c < 4; ++c) {
    const double shift = static_cast<double>(tx) * a[0][c] + static_cast<double>(ty) * a[1][c] +
                         static_cast<double>(tz) * a[2][c];
    a[3][c] = static_cast<float>(a[3][c] + shift);
  }
  mark_changed(*current_transform);
}

namespace {
// Mixes rows p and q in all four columns: p' = c.p + s.q, q' = c.q - s.p.
void mix_rows(float (&a)[4][4], int p, int q, double s, double c) {
  for (int k = 0; k < 4; ++k) {
    const double old_p = a[p][k];
    const double old_q = a[q][k];
    a[p][k] = static_cast<float>(c * old_p + s * old_q);
    a[q][k] = static_cast<float>(c * old_q - s * old_p);
  }
}
}  // namespace

void transform_rotate(float angle, char axis) {
  const int32_t i = angle_index(angle);
  const double s = sin_table[i];
  const double c = cos_table[i];
  float(&a)[4][4] = current_transform->matrix;
  switch (axis) {
    case 'x':
    case 'X':
      mix_rows(a, 1, 2, s, c);
      break;
    case 'y':
    case 'Y':
      mix_rows(a, 0, 2, -s, c);  // row0 = c.row0 - s.row2, row2 = c.row2 + s.row0
      break;
    case 'z':
    case 'Z':
      mix_rows(a, 0, 1, s, c);
      break;
    default:
      break;  // an unknown axis changes nothing but the flags
  }
  mark_changed(*current_transform);
}

void transform_prepare_fixed() {
  Transform& t = *current_transform;
  if (t.fixed_valid) return;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.fixed[r][c] = trunc_to_i32(t.matrix[r][c] * 16384.0);
  // The translation row stays unscaled; column 3 of rows 0..2 keeps what identity left.
  for (int c = 0; c < 4; ++c) t.fixed[3][c] = trunc_to_i32(t.matrix[3][c]);
  t.fixed_valid = 1;
}

void transform_prepare_fixed_of(Transform& t) {
  Transform* saved = current_transform;
  current_transform = &t;
  transform_prepare_fixed();
  current_transform = saved;
}

void transform_place(Transform& t, float distance, float yaw, float pitch) {
  Transform* saved = current_transform;
  current_transform = &t;
  transform_identity();
  transform_translate(0.0f, 0.0f, distance);
  transform_rotate(yaw, 'y');
  transform_rotate(pitch, 'x');
  current_transform = saved;
}
