// A run of the machine: the frame limit, scripted input, the hooks that hear of the
// pictures shown, and a window backend without a display.
#include "platform/session.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "test_env.h"

namespace {

// Runs the platform headless from start to shutdown and looks at what reaches the program. A test
// fills a PlatformConfig, starts, steps with platform_frame_begin, then reads the mouse, keys and
// drops or the log kept by its hooks. Scripted events and the frame limit's Escape arrive when a
// frame begins, so the readings come after that call. The last test stands apart: it asks for the
// window backend and expects a refusal.
class SessionTest : public PlatformTest {};

TEST_F(SessionTest, FramesLimitQueuesEscapeAheadOfOtherKeys) {
  PlatformConfig config;
  config.frame_limit = true;
  config.frames = 3;
  ASSERT_EQ(start(config), 0);
  for (uint32_t f = 0; f < 3; ++f) {
    EXPECT_EQ(platform_frame_begin(), f);
    EXPECT_FALSE(key_available());
  }
  // Pushed before the frame begins, so plain queue order would hand out 'x' first; Escape has to
  // be put in front of it.
  headless_push_key('x');
  // Frames count from 0: with a limit of 3, frames 0, 1 and 2 run without a key, and the call that
  // returns 3 queues Escape.
  EXPECT_EQ(platform_frame_begin(), 3u);
  EXPECT_EQ(key_read(), KEY_ESCAPE);
  EXPECT_EQ(key_read(), 'x');
}

TEST_F(SessionTest, ScriptedInputAppliesAtItsFrame) {
  TempFolder dir;
  write_text(dir / "in.txt",
             "0 mouse 1 100 50\n1 key x\n1 key 0\n1 key 59\n3 mouse 2 639 199\n"
             "3 drop my model.obj\n3 drop b.GEO\n");
  const std::string script = dir / "in.txt";
  PlatformConfig config;
  config.input = script.c_str();
  ASSERT_EQ(start(config), 0);
  // A reset centres the pointer, so it is done before frame 0 moves it to 100, 50.
  ASSERT_EQ(mouse_reset(), 0);
  struct Expect {
    uint16_t buttons;
    int16_t x, y;
    std::vector<int> keys;
    std::vector<std::string> drops = {};
  } frames[] = {
      {1, 100, 50, {}},  {1, 100, 50, {'x', 0, 59}},
      {1, 100, 50, {}},  {2, 639, 199, {}, {"my model.obj", "b.GEO"}},
      {2, 639, 199, {}},
  };
  for (const Expect& e : frames) {
    uint32_t f = platform_frame_begin();
    SCOPED_TRACE(testing::Message() << "frame " << f);
    uint16_t b;
    int16_t x, y;
    mouse_read(&b, &x, &y);
    EXPECT_EQ(b, e.buttons);
    EXPECT_EQ(x, e.x);
    EXPECT_EQ(y, e.y);
    // The loop asks key_available rather than stopping at a 0 from key_read, because 0 is also a
    // key in this script.
    std::vector<int> got;
    while (key_available()) got.push_back(key_read());
    EXPECT_EQ(got, e.keys);
    std::vector<std::string> dropped;
    char path[INPUT_DROP_PATH_MAX];
    while (input_take_drop(path, sizeof path)) dropped.push_back(path);
    EXPECT_EQ(dropped, e.drops);
  }
}

TEST_F(SessionTest, StartRefusesABadScript) {
  TempFolder dir;
  write_text(dir / "in.txt", "0 key 1\nbad\n");
  const std::string script = dir / "in.txt";
  PlatformConfig config;
  config.input = script.c_str();
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(config), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("in.txt line 2"), std::string::npos) << err;
}

// What the hooks hear: every present with its frame, a message box once at its first wait,
// and the end of the run, after which they are gone.
struct Heard {
  std::vector<std::string> events;
};
Heard heard;

TEST_F(SessionTest, HooksHearThePicturesAndTheEndOfTheRun) {
  heard = Heard{};
  ASSERT_EQ(start(), 0);
  PlatformHooks hooks;
  // The lambdas capture nothing and reach the log through the global, which is why the test
  // empties it first.
  hooks.picture_shown = [](uint32_t frame, bool box) {
    heard.events.push_back((box ? "box " : "frame ") + std::to_string(frame));
  };
  hooks.run_ending = [] { heard.events.push_back("end"); };
  platform_set_hooks(hooks);
  for (uint32_t f = 0; f < 2; ++f) {
    platform_frame_begin();
    if (f == 1) {
      // The picture presented inside the box is not logged as a frame. The first wait logs "box
      // 1", the second adds nothing, and the present after the box ends logs "frame 1".
      platform_message_box_begin();
      present_frame(frame());
      wait_vertical_retrace();
      wait_vertical_retrace();
      platform_message_box_end();
    }
    present_frame(frame());
  }
  platform_shutdown();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"frame 0", "box 1", "frame 1", "end"}));
  EXPECT_EQ(platform_hooks().picture_shown, nullptr);
  // Presenting after the shutdown must add nothing, so the log stays at its four entries.
  present_frame(frame());
  EXPECT_EQ(heard.events.size(), 4u);
}

class NoDisplayTest : public SessionTest {};

TEST_F(NoDisplayTest, WindowBackendWithoutADisplayRefusesAndNamesHeadless) {
  // With these unset, a run on a desktop finds no display either; SDL_VIDEODRIVER could otherwise
  // choose a driver that needs none.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
  testing::internal::CaptureStderr();
  PlatformConfig config;
  config.video = VideoBackend::SDL;
  // Calls platform_start directly, since the fixture's start() would overwrite the backend with
  // HEADLESS.
  EXPECT_EQ(platform_start(config), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ZOLT_VIDEO=sdl: no display available", 0), 0u) << err;
  EXPECT_NE(err.find("ZOLT_VIDEO=headless"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_TRUE(platform_headless());  // nothing changed: still the memory display
}

}  // namespace
