// Control modes: rates, angles, camera position and eye height from the pointer.
#include "app/view.h"

#include <gtest/gtest.h>

#include "math3d/transform.h"
#include "math3d/trig.h"

namespace {

constexpr int SCREEN_H = 200;

class ViewTest : public ::testing::Test {
 protected:
  // The view code works on globals, so each test starts from fresh ones. The trigonometry tables
  // must be filled before the first frame reads them.
  void SetUp() override {
    trig_tables_init();
    current_transform = &transform_stack[0];
    view_state = ViewState{};
    object = Object3D{};
    object.bbox_size[0] = 100;
    object.bbox_size[1] = 50;
    object.bbox_size[2] = 50;
  }
  // Runs one frame and checks that the transform stack is back at its base, so an unbalanced push
  // or pop is caught in whichever test causes it.
  void frame(uint8_t buttons, int16_t x, int16_t y, bool menu = false) {
    update_view(PointerState{buttons, x, y}, menu, object, SCREEN_H);
    ASSERT_EQ(current_transform, &transform_stack[0]);
  }
  // The camera's matrix, returned as a reference to the array itself. Row 3 holds the translation.
  const float (&base())[4][4] { return transform_stack[0].matrix; }
  Object3D object;
};

// The pointer sets the rates by its distance from the centre: (x - 160) / 15 for yaw, (y - 100) /
// 10 for pitch. The right edge gives 159 / 15 = 10.6. With the left button alone, the row sets the
// distance instead, y * speed_unit + 128, so row 50 gives 478, and the pitch rate stays as it was.
// Both buttons together act like none.
TEST_F(ViewTest, SeeObjectRatesFollowThePointer) {
  struct Case {
    const char* name;
    uint8_t buttons;
    int16_t x, y;
    bool menu;
    float yaw_rate, pitch_rate;
    int32_t cam_z;
  };
  // Starting from rates 3 and 4, cam_z 500, speed_unit 7.
  const Case cases[] = {
      {"centre stops the turn", 0, 160, 100, false, 0.0f, 0.0f, 500},
      {"right edge", 0, 319, 100, false, 10.6f, 0.0f, 500},
      {"left edge, top", 0, 0, 0, false, static_cast<float>(-160 / 15.0), -10.0f, 500},
      {"bottom row", 0, 160, 199, false, 0.0f, 9.9f, 500},
      {"left button at top: nearest", 1, 160, 0, false, 0.0f, 4.0f, 128},
      {"left button lower", 1, 100, 50, false, -4.0f, 4.0f, 50 * 7 + 128},
      {"both buttons move nothing", 3, 160, 0, false, 0.0f, -10.0f, 500},
      {"menu owns the pointer", 1, 0, 0, true, 3.0f, 4.0f, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_state = ViewState{};
    view_state.yaw_rate = 3.0f;
    view_state.pitch_rate = 4.0f;
    view_state.yaw = 10.0f;
    view_state.pitch = 20.0f;
    view_state.cam_z = 500;
    view_state.speed_unit = 7;
    frame(c.buttons, c.x, c.y, c.menu);
    EXPECT_FLOAT_EQ(view_state.yaw_rate, c.yaw_rate);
    EXPECT_FLOAT_EQ(view_state.pitch_rate, c.pitch_rate);
    EXPECT_EQ(view_state.cam_z, c.cam_z);
    // The old rates were added before the new ones were taken.
    EXPECT_EQ(view_state.yaw, 13.0f);
    EXPECT_EQ(view_state.pitch, 24.0f);
  }
}

TEST_F(ViewTest, SeeObjectPlacesTheObjectAndLeavesTheCameraAtRest) {
  view_state.cam_z = 900;
  // Reaches a yaw of 90 within one frame: the old rate is added first, then the centred pointer
  // sets it to 0.
  view_state.yaw_rate = 90.0f;
  transform_stack[0].matrix[3][0] = 5.0f;  // whatever the last frame left
  frame(0, 160, 100);
  // In this mode the object moves and the camera does not: cam_z becomes the object's distance,
  // and the base matrix is reset to identity, which clears the 5 left in it.
  EXPECT_EQ(transform_stack[0].is_identity, 1);
  EXPECT_EQ(base()[3][0], 0.0f);
  const Transform& t = object.transform;
  EXPECT_EQ(t.is_identity, 0);
  EXPECT_EQ(t.matrix[3][0], 0.0f);
  EXPECT_EQ(t.matrix[3][1], 0.0f);
  EXPECT_EQ(t.matrix[3][2], 900.0f);
  // Yaw 90 uses table entry 511, not an exact quarter turn.
  EXPECT_EQ(t.matrix[0][0], cos_table[511]);
  EXPECT_EQ(t.matrix[0][2], -sin_table[511]);
}

TEST_F(ViewTest, TurnFreeColumnsComeFromSinglePrecisionRates) {
  struct Case {
    uint8_t mode;
    int first_free, last_free;
  };
  // The free columns lie evenly around 160, 7 to each side in Flying Skate and 9 in the cockpit.
  // The loop runs past both edges, so a rounding change that moves an edge by one column fails.
  for (const Case c : {Case{MODE_FLYING_SKATE, 153, 167}, Case{MODE_COCKPIT, 151, 169}}) {
    for (int16_t x = 140; x <= 180; ++x) {
      SCOPED_TRACE(testing::Message() << int(c.mode) << " x=" << x);
      view_state = ViewState{};
      view_state.control_mode = c.mode;
      frame(0, x, 133);
      const bool free = x >= c.first_free && x <= c.last_free;
      EXPECT_EQ(view_state.yaw_rate == 0.0f, free);
      // Yaw starts at 0, so this shows that the new rate is added in the same frame, unlike in the
      // See Object mode.
      EXPECT_EQ(view_state.yaw, view_state.yaw_rate);
    }
  }
  // Still banked at the edge of the dead zone: 2.45 degrees in Flying Skate.
  view_state = ViewState{};
  view_state.control_mode = MODE_FLYING_SKATE;
  frame(0, 153, 133);
  EXPECT_EQ(base()[0][1], sin_table[angle_index(2.45f)]);
  EXPECT_GT(base()[0][1], 0.0f);
}

TEST_F(ViewTest, FlyingSpeedFromThePointerRow) {
  struct Case {
    const char* name;
    uint8_t mode;
    int32_t speed_unit;
    int16_t y;
    bool menu;
    int32_t cam_z;
  };
  // Rows 114 to 153 stand still. Outside them the new position is truncated, not the step: a
  // fraction of a step back from 1000 already gives 999, while a fraction forward stays at 1000.
  // The fraction also counts when the speed unit doubles, which gives 91 and not 90.
  const Case cases[] = {
      {"top of dead zone", MODE_FLYING_SKATE, 150, 114, false, 1000},
      {"bottom of dead zone", MODE_FLYING_SKATE, 150, 153, false, 1000},
      {"just above it", MODE_FLYING_SKATE, 150, 113, false, 1000 - 1},
      {"moving, truncated", MODE_COCKPIT, 150, 154, false, 1000},
      {"just below it", MODE_COCKPIT, 150, 155, false, 1000 + 1},
      {"bottom row", MODE_FLYING_SKATE, 150, 199, false, 1000 + 45},
      {"bottom row, unit 300", MODE_COCKPIT, 300, 199, false, 1000 + 91},
      {"top row", MODE_COCKPIT, 150, 0, false, 1000 - 114},  // trunc(886.67)
      {"speed unit 0", MODE_FLYING_SKATE, 0, 0, false, 1000},
      {"menu owns the pointer", MODE_FLYING_SKATE, 150, 199, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_state = ViewState{};
    view_state.control_mode = c.mode;
    view_state.speed_unit = c.speed_unit;
    view_state.cam_x = 7;
    view_state.cam_z = 1000;
    frame(0, 160, c.y, c.menu);
    EXPECT_EQ(view_state.cam_z, c.cam_z);
    EXPECT_EQ(view_state.cam_x, 7);  // heading 0: the sine is 0
  }
}

TEST_F(ViewTest, FlyingMovesAlongTheHeadingAndTurnsUnderTheMenu) {
  view_state.control_mode = MODE_FLYING_SKATE;
  view_state.speed_unit = 150;
  view_state.yaw = 89.0f;
  frame(0, 319, 199, true);  // the menu freezes the position, not the heading
  // Repeats the precision steps of the code under test: the rate is rounded to float, added in
  // double, and the sum rounded again. 159 * 0.025 is 3.975, so the heading ends near 92.975.
  const float turned = static_cast<float>(89.0 + static_cast<float>(159 * 0.025));
  EXPECT_EQ(view_state.yaw, turned);
  EXPECT_EQ(view_state.cam_x, 0);
  EXPECT_EQ(view_state.cam_z, 0);
  view_state.yaw = 90.0f;
  // The pointer is in the centre column, so the heading stays at 90 and the whole step goes into
  // cam_x. The tiny cosine share is truncated to 0 in cam_z.
  frame(0, 160, 199);
  EXPECT_EQ(view_state.cam_x, 45);  // sin of entry 511 is just below 1
  EXPECT_EQ(view_state.cam_z, 0);
  EXPECT_FLOAT_EQ(base()[3][0], 45.0f * cos_table[1537]);  // the camera turned by -90
}

TEST_F(ViewTest, EyeHeightFallsBackOnTheWidthOfFlatObjects) {
  struct Case {
    uint8_t mode;
    int32_t size_x, size_y;
    float eye;
  };
  // A height above 10 sets the eye: a twentieth of it in Flying Skate, a tenth in the cockpit. At
  // 10 or less the width is used, divided by 9.5 or 6, so 38 / 9.5 gives 4. The rows with 11 and
  // 10 pin the switch.
  const Case cases[] = {
      {MODE_FLYING_SKATE, 100, 50, 2.5f},
      {MODE_FLYING_SKATE, 100, 11, 0.55f},
      {MODE_FLYING_SKATE, 100, 10, 10.526316f},
      {MODE_FLYING_SKATE, 38, -3, 4.0f},
      {MODE_COCKPIT, 100, 11, 1.1f},
      {MODE_COCKPIT, 100, 10, 16.666666f},
      {MODE_COCKPIT, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.size_x << "x" << c.size_y);
    view_state = ViewState{};
    view_state.control_mode = c.mode;
    object.bbox_size[0] = c.size_x;
    object.bbox_size[1] = c.size_y;
    // Row 133 lies in the dead zone and column 160 is the centre, so neither movement nor bank
    // disturbs the height.
    frame(0, 160, 133);
    EXPECT_FLOAT_EQ(base()[3][1], c.eye);
    EXPECT_EQ(object.transform.is_identity, 1);
  }
}

TEST_F(ViewTest, OtherModesAndResetView) {
  // A mode the view code does not handle leaves everything alone: the rate of 2 is not added, and
  // the base matrix keeps its 5.
  view_state.control_mode = 3;
  view_state.yaw_rate = 2.0f;
  view_state.yaw = 1.0f;
  transform_stack[0].matrix[3][0] = 5.0f;
  frame(0, 0, 0);
  EXPECT_EQ(view_state.yaw, 1.0f);
  EXPECT_EQ(base()[3][0], 5.0f);
  view_state.pitch = view_state.pitch_rate = 4.0f;
  view_state.cam_z = 9;
  reset_view();
  EXPECT_EQ(view_state.yaw, 0.0f);
  EXPECT_EQ(view_state.yaw_rate, 0.0f);
  EXPECT_EQ(view_state.pitch, 0.0f);
  EXPECT_EQ(view_state.pitch_rate, 0.0f);
  // The reset covers angles and rates; the camera keeps its position.
  EXPECT_EQ(view_state.cam_z, 9);
}

}  // namespace
