// Mouse and keyboard front end, fed through the headless accessors.
#include "platform/input.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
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

// Without a driver nothing the window or the script does reaches the program.
TEST_F(InputTest, NoMouseDriverWithMouseZero) {
  TempFolder dir;
  std::ofstream(dir / "in.txt") << "0 mouse 2 500 150\n";
  const std::string script = dir / "in.txt";
  PlatformConfig config;
  config.mouse = false;
  config.input = script.c_str();
  ASSERT_EQ(start(config), 0);
  EXPECT_EQ(mouse_reset(), -1);
  platform_frame_begin();
  input_feed_buttons(MOUSE_LEFT);
  input_feed_pointer_absolute(600, 190);
  uint16_t b = 9;
  int16_t x = 9, y = 9;
  mouse_read(&b, &x, &y);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(mouse_buttons(), 0);
  platform_shutdown();
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(mouse_reset(), 0);
  headless_set_mouse(MOUSE_RIGHT, 500, 150);
  mouse_read(&b, &x, &y);
  EXPECT_EQ(b, MOUSE_RIGHT);
  EXPECT_EQ(x, 500);
}

// A press is latched until the next frame: a click between two frames counts once, and
// both readings of that frame (the recorder's and the demo's click test) see it.
TEST_F(InputTest, ClicksBetweenFramesCountOnceInEveryReadingOfTheirFrame) {
  struct Frame {
    std::vector<uint16_t> changes;     // button states fed before the frame begins, in order
    uint16_t want;                     // what both readings of the frame report
    std::vector<uint16_t> later = {};  // fed after the readings, within the frame
  };
  struct Case {
    const char* what;
    std::vector<Frame> frames;
  } cases[] = {
      {"quick click", {{{2, 0}, 2}, {{}, 0}}},
      {"held", {{{2}, 2}, {{}, 2}, {{0}, 0}}},
      {"double click in one gap", {{{1, 0, 1, 0}, 1}, {{}, 0}}},
      {"quick left under a held right", {{{2}, 2}, {{3, 2}, 3}, {{}, 2}, {{0}, 0}}},
      {"release and press again", {{{1}, 1}, {{0, 1}, 1}, {{}, 1}}},
      {"click within a frame, after its readings", {{{}, 0, {2, 0}}, {{}, 2}, {{}, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless_reset();
    ASSERT_EQ(mouse_reset(), 0);
    for (const Frame& f : c.frames) {
      for (uint16_t b : f.changes) input_feed_buttons(b);
      platform_frame_begin();
      uint16_t read = 0;
      mouse_read(&read, nullptr, nullptr);
      EXPECT_EQ(read, f.want);
      EXPECT_EQ(mouse_buttons(), f.want);
      for (uint16_t b : f.later) input_feed_buttons(b);
    }
  }
}

// The wheel's notches add up between frames and are reported all the next frame; a script
// turns it in place of the window, and without a driver it says nothing.
TEST_F(InputTest, WheelNotchesCountForTheNextFrame) {
  ASSERT_EQ(mouse_reset(), 0);
  input_feed_wheel(2);
  input_feed_wheel(-1);
  EXPECT_EQ(mouse_wheel(), 0);  // not before its frame
  platform_frame_begin();
  EXPECT_EQ(mouse_wheel(), 1);
  EXPECT_EQ(mouse_wheel(), 1);
  platform_frame_begin();
  EXPECT_EQ(mouse_wheel(), 0);
  TempFolder dir;
  std::ofstream(dir / "in.txt") << "1 wheel -3\n";
  const std::string script = dir / "in.txt";
  for (bool driver : {true, false}) {
    SCOPED_TRACE(driver);
    PlatformConfig config;
    config.input = script.c_str();
    config.mouse = driver;
    ASSERT_EQ(start(config), 0);
    mouse_reset();
    input_feed_wheel(5);  // the window's, while the script drives the mouse
    platform_frame_begin();
    EXPECT_EQ(mouse_wheel(), 0);
    platform_frame_begin();
    EXPECT_EQ(mouse_wheel(), driver ? -3 : 0);
    platform_shutdown();
  }
}

// Dropped files wait in order; past the queue's size the newest are left out, and a path
// is never cut: too long to keep, or too long for the caller, it is passed over.
TEST_F(InputTest, DroppedFilesQueueInOrderWithinTheirBounds) {
  char path[INPUT_DROP_PATH_MAX];
  EXPECT_FALSE(input_take_drop(path, sizeof path));
  testing::internal::CaptureStderr();
  input_feed_drop(std::string(INPUT_DROP_PATH_MAX, 'p').c_str());
  const std::string longest(INPUT_DROP_PATH_MAX - 1, 'q');
  input_feed_drop(longest.c_str());
  for (int i = 1; i <= INPUT_DROP_QUEUE; ++i) input_feed_drop(("f" + std::to_string(i)).c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("left out: f8"), std::string::npos) << err;

  ASSERT_TRUE(input_take_drop(path, sizeof path));
  EXPECT_EQ(path, longest);
  char small[3];
  ASSERT_TRUE(input_take_drop(small, sizeof small));
  EXPECT_STREQ(small, "f1");
  input_feed_drop("f9");  // room again at the back
  std::vector<std::string> rest;
  while (input_take_drop(small, sizeof small)) rest.push_back(small);
  EXPECT_EQ(rest, (std::vector<std::string>{"f2", "f3", "f4", "f5", "f6", "f7", "f9"}));
  input_feed_drop("f10");
  EXPECT_FALSE(input_take_drop(small, sizeof small));  // does not fit: passed over
  EXPECT_FALSE(input_take_drop(path, sizeof path));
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
