#pragma once
// The viewer's control modes: each frame the pointer becomes turn rates, angles and a
// camera position, and the camera (the base transform, transform_stack[0]) and the
// current object's transform are rebuilt from them. All motion is counted per frame.
// Depends on math3d (transforms, trig tables) and the object record.

#include <cstdint>

#include "model/object.h"

enum ControlMode : uint8_t {
  MODE_SEE_OBJECT = 0,
  MODE_FLYING_SKATE = 1,
  MODE_COCKPIT = 2,
};

struct ViewState {
  uint8_t control_mode;  // ControlMode
  int32_t shading_mode;  // ShadingMode: Lambert 0, Gouraud 1, Phong 2
  float pitch;           // See Object: rotation of the object about x, degrees
  float yaw;             // See Object: rotation about y; flying modes: the heading
  float yaw_rate;        // degrees per frame
  float pitch_rate;      // degrees per frame (See Object)
  int32_t cam_x;         // flying modes: camera position across
  int32_t cam_z;         // See Object: object distance; flying modes: position along
  int32_t speed_unit;    // (sum of the object's bounding-box sizes) / 200
};

// The pointer state of one frame: buttons, x in 0..319 (already halved), y in 0..199.
struct PointerState {
  uint8_t buttons;
  int16_t x;
  int16_t y;
};

extern ViewState view_state;

// One frame of the current control mode: rates, angles and position from the pointer,
// then the base transform and the object's transform rebuilt. While the menu owns the
// pointer, See Object keeps its rates and the flying modes keep their position.
void update_view(const PointerState& pointer, bool menu_owns_pointer, Object3D& object,
                 int screen_height);
// Stops every turn: pitch, yaw and both rates become 0.
void reset_view();
// Puts the view back to the object's first view: the camera at its first distance, facing
// it, every turn stopped.
void view_first(const Object3D& object);
// The mouse wheel in See Object: each notch up (positive) brings the object nearer by as
// much as ten rows of the left button's distance rule, each notch down takes it farther,
// within the distances that rule reaches (and the first view's).
void view_wheel(const Object3D& object, int notches, int screen_height);
