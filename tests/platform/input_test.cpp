// Mouse and keyboard front end, fed through the headless accessors.
#include "platform/input.h"

#include "test_env.h"

namespace {

class InputTest : public PlatformTest {};

TEST_F(InputTest, PositionsClampToScreenAndRange) {
  ASSERT_EQ(mouse_reset(), 0);
  struct Case {
    int16_t x_min, y_min, x_max, y_max;
    int x, y;
    int16_t want_x, want_y;
  } cases[] = {
      {0, 0, 639, 199, 639, 199, 639, 199},  {0, 0, 639, 199, 700, -5, 639, 0},
      {0, 0, 639, 199, 320, 100, 320, 100},  {100, 20, 200, 50, 0, 0, 100, 20},
      {100, 20, 200, 50, 639, 199, 200, 50}, {200, 50, 100, 20, 150, 30, 150, 30},  // swapped
  };
  for (const Case& c : cases) {
    mouse_set_range(c.x_min, c.y_min, c.x_max, c.y_max);
    headless_set_mouse(MOUSE_LEFT | MOUSE_RIGHT, c.x, c.y);
    uint16_t b = 0;
    int16_t x = 0, y = 0;
    mouse_read(&b, &x, &y);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
    EXPECT_EQ(mouse_buttons(), 3);
  }
  mouse_read(nullptr, nullptr, nullptr);
}

TEST_F(InputTest, ResetCentresAndNarrowingTheRangeMovesThePointer) {
  headless_set_mouse(0, 600, 190);
  ASSERT_EQ(mouse_reset(), 0);
  int16_t x, y;
  mouse_read(nullptr, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 100);
  mouse_set_range(0, 0, 100, 50);
  mouse_read(nullptr, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
}

TEST_F(InputTest, NoMouseDriverWithMouseZero) {
  ASSERT_EQ(init_with({{"ZOLT_MOUSE", "0"}}), 0);
  EXPECT_EQ(mouse_reset(), -1);
  platform_shutdown();
  ASSERT_EQ(init_with({{"ZOLT_MOUSE", "1"}}), 0);
  EXPECT_EQ(mouse_reset(), 0);
}

TEST_F(InputTest, KeysComeOutInOrderAndAnEmptyQueueNeverBlocks) {
  EXPECT_FALSE(key_available());
  EXPECT_EQ(key_read(), 0);
  for (int code : {int{'x'}, 0, 59, 27}) headless_push_key(code);
  for (int code : {int{'x'}, 0, 59, 27}) {
    EXPECT_TRUE(key_available());
    EXPECT_EQ(key_read(), code);
  }
  EXPECT_FALSE(key_available());
}

}  // namespace
