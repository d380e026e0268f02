// The camera of the three control modes. Arithmetic is in double; every ViewState field
// holds its value rounded to its own type, and integer conversions truncate.
#include "app/view.h"

#include <algorithm>
#include <cmath>

#include "math3d/transform.h"
#include "math3d/trig.h"

ViewState view_state = {};

namespace {

// See Object.
constexpr double SPIN_SCALE_X = 0.06666666666666667;  // degree per frame per column (1/15)
constexpr double SPIN_SCALE_Y = 0.1;                  // degree per frame per row
constexpr int32_t NEAR_DISTANCE = 128;
constexpr int32_t WHEEL_ROWS = 10;  // rows of the distance rule one wheel notch moves

// The flying modes share their speed rule and differ in turning, banking and eye height.
struct FlyingConstants {
  double turn_scale;
  double bank_scale;
  // Eye height of a flat object (y size 10 or less): x size x ratio x factor, multiplied
  // left to right as it always was (2/19 then 20, 1/6 then 10), not as one constant.
  double eye_fallback_ratio;
  double eye_fallback_factor;
  double eye_scale;
};
constexpr FlyingConstants FLYING_SKATE = {0.025, -14.0, 0.10526315789473684, 20.0, 0.05};
constexpr FlyingConstants COCKPIT = {0.02, -10.0, 0.16666666666666666, 10.0, 0.1};

// Compared in double with the rate already rounded to single precision: 0.2f lies just
// above 0.2, so x = 152 and 168 (Flying Skate) and 150 and 170 (Cockpit) still turn.
constexpr double TURN_DEAD_ZONE = 0.2;
// Two thirds of the 200-row screen, written with a last digit of 4 as it always was;
// the value is added to y as -133.3333333333334.
constexpr double SPEED_NEUTRAL_Y = 133.3333333333334;
constexpr double SPEED_DEAD_ZONE = 20.0;
constexpr double SPEED_SCALE = 0.006666666666666666;  // 1/150
constexpr double EYE_MIN_SIZE = 10.0;

// Runs the operations of fn on t, then points current_transform back at the base.
template <typename Fn>
void on_transform(Transform& t, Fn fn) {
  current_transform = &t;
  fn();
  current_transform = &transform_stack[0];
}

void see_object(const PointerState& p, bool menu_owns_pointer, Object3D& object,
                int screen_height) {
  ViewState& v = view_state;
  v.yaw = static_cast<float>(static_cast<double>(v.yaw) + v.yaw_rate);
  v.pitch = static_cast<float>(static_cast<double>(v.pitch) + v.pitch_rate);
  on_transform(transform_stack[0], [] { transform_identity(); });
  if (!menu_owns_pointer) {
    if (p.buttons != 1) {
      v.pitch_rate = static_cast<float>((p.y - screen_height / 2) * SPIN_SCALE_Y);
    }
    v.yaw_rate = static_cast<float>((p.x - 160) * SPIN_SCALE_X);
    if (p.buttons == 1) v.cam_z = p.y * v.speed_unit + NEAR_DISTANCE;
  }
  on_transform(object.transform, [&] {
    transform_identity();
    transform_translate(0.0f, 0.0f, static_cast<float>(v.cam_z));
    transform_rotate(v.yaw, 'y');
    transform_rotate(v.pitch, 'x');
  });
}

// The forward speed of the frame from the pointer row, rounded to single precision at
// each step; 0 inside the dead zone around the neutral row.
float flying_speed(int16_t y) {
  float v = static_cast<float>(y + -SPEED_NEUTRAL_Y);
  if (std::fabs(static_cast<double>(v)) <= SPEED_DEAD_ZONE) return 0.0f;
  v = static_cast<float>(v < 0 ? v + SPEED_DEAD_ZONE : v - SPEED_DEAD_ZONE);
  return static_cast<float>(view_state.speed_unit * SPEED_SCALE * v);
}

double eye_height(const Object3D& object, const FlyingConstants& k) {
  const double size_y = object.bbox_size[1];
  if (size_y > EYE_MIN_SIZE) return size_y;
  return object.bbox_size[0] * k.eye_fallback_ratio * k.eye_fallback_factor;
}

void flying(const PointerState& p, bool menu_owns_pointer, Object3D& object,
            const FlyingConstants& k) {
  ViewState& v = view_state;
  current_transform = &transform_stack[0];
  transform_identity();
  const double t = (p.x - 160) * k.turn_scale;
  v.yaw_rate = static_cast<float>(t);
  transform_rotate(static_cast<float>(t * k.bank_scale), 'z');  // banks before the dead zone
  if (std::fabs(static_cast<double>(v.yaw_rate)) <= TURN_DEAD_ZONE) v.yaw_rate = 0.0f;
  v.yaw = static_cast<float>(static_cast<double>(v.yaw) + v.yaw_rate);
  const float speed = flying_speed(p.y);
  if (!menu_owns_pointer) {
    const int32_t i = angle_index(v.yaw);
    v.cam_x = static_cast<int32_t>(static_cast<double>(sin_table[i]) * speed + v.cam_x);
    v.cam_z = static_cast<int32_t>(static_cast<double>(cos_table[i]) * speed + v.cam_z);
  }
  transform_rotate(-v.yaw, 'y');
  transform_translate(static_cast<float>(v.cam_x),
                      static_cast<float>(eye_height(object, k) * k.eye_scale),
                      static_cast<float>(v.cam_z));
  on_transform(object.transform, [] { transform_identity(); });
}

}  // namespace

void update_view(const PointerState& pointer, bool menu_owns_pointer, Object3D& object,
                 int screen_height) {
  switch (view_state.control_mode) {
    case MODE_SEE_OBJECT:
      see_object(pointer, menu_owns_pointer, object, screen_height);
      break;
    case MODE_FLYING_SKATE:
      flying(pointer, menu_owns_pointer, object, FLYING_SKATE);
      break;
    case MODE_COCKPIT:
      flying(pointer, menu_owns_pointer, object, COCKPIT);
      break;
    default:
      break;
  }
}

void reset_view() {
  view_state.pitch = 0.0f;
  view_state.yaw = 0.0f;
  view_state.yaw_rate = 0.0f;
  view_state.pitch_rate = 0.0f;
}

void view_first(const Object3D& object) {
  view_state.cam_x = 0;
  view_state.cam_z = object_view_distance(object);
  reset_view();
}

void view_wheel(const Object3D& object, int notches, int screen_height) {
  ViewState& v = view_state;
  const int64_t unit = v.speed_unit > 0 ? v.speed_unit : 1;
  const int64_t farthest = std::max<int64_t>(int64_t{screen_height - 1} * unit + NEAR_DISTANCE,
                                             object_view_distance(object));
  const int64_t z = int64_t{v.cam_z} - int64_t{notches} * WHEEL_ROWS * unit;
  v.cam_z = static_cast<int32_t>(std::clamp<int64_t>(z, NEAR_DISTANCE, farthest));
}
