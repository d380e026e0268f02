// The sdl backend in this process, with its window on an Xvfb of the test's own: what
// xdotool types and clicks, and what SDL hands over as dropped files, must reach the
// platform's readings; a palette change must show in the window without a present.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/xvfb.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/session.h"

// The window system's libraries (X11, D-Bus, Mesa's GL), which SDL loads and unloads,
// keep memory at exit that LeakSanitizer cannot even name once they are unloaded; the
// leak checks of the platform code are the headless tests'. Read only by sanitizer builds.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace {

class SdlBackend : public ::testing::Test {
 protected:
  std::string dir;
  Xvfb* x = nullptr;

  void SetUp() override {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    char pattern[] = "/tmp/zolt_sdl_backend_XXXXXX";
    dir = mkdtemp(pattern);
    x = new Xvfb(dir);
    ASSERT_FALSE(x->display().empty());
    setenv("DISPLAY", x->display().c_str(), 1);
    PlatformConfig config;
    config.video = VideoBackend::SDL;
    ASSERT_EQ(platform_start(config), 0);
    set_video_mode(VIDEO_MODE_320X200);
    ASSERT_TRUE(x->xdotool("search --sync --name '^ZOLT'"));
    ASSERT_TRUE(x->xdotool("mousemove 480 360"));  // keys go to the window under the pointer
    pause_ms(300);
    platform_frame_begin();
    while (key_available()) key_read();
  }
  void TearDown() override {
    set_video_mode(VIDEO_MODE_TEXT);
    platform_shutdown();
    setenv("ZOLT_VIDEO", "headless", 1);
    delete x;
    if (!dir.empty()) remove_tree(dir);
  }

  // The key codes that arrive within a second or two, until `count` have.
  std::vector<int> keys(size_t count) {
    std::vector<int> got;
    for (int i = 0; i < 100 && got.size() < count; ++i) {
      while (key_available()) got.push_back(key_read());
      if (got.size() < count) pause_ms(20);
    }
    return got;
  }
};

TEST_F(SdlBackend, ShiftKeysGiveThePcCodesAndTheirTextIsLeftOut) {
  ASSERT_TRUE(x->xdotool("key alt+x ctrl+a shift+F1 ctrl+F3 alt+2 x"));
  EXPECT_EQ(keys(10), (std::vector<int>{0, 45, 1, 0, 84, 0, 96, 0, 121, 'x'}));
}

TEST_F(SdlBackend, AQuickClickReachesTheNextFrameOnce) {
  ASSERT_TRUE(x->xdotool("click 3"));
  pause_ms(300);  // press and release both wait for the frame
  platform_frame_begin();
  EXPECT_EQ(mouse_buttons(), MOUSE_RIGHT);
  uint16_t buttons = 0;
  mouse_read(&buttons, nullptr, nullptr);
  EXPECT_EQ(buttons, MOUSE_RIGHT);
  platform_frame_begin();
  EXPECT_EQ(mouse_buttons(), 0);
}

TEST_F(SdlBackend, DroppedFilesReachTheQueue) {
  for (Uint32 type : {Uint32(SDL_DROPTEXT), Uint32(SDL_DROPFILE)}) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = SDL_strdup(type == SDL_DROPFILE ? "/tmp/my models/a.obj" : "some text");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  platform_frame_begin();
  char path[INPUT_DROP_PATH_MAX];
  ASSERT_TRUE(input_take_drop(path, sizeof path));
  EXPECT_STREQ(path, "/tmp/my models/a.obj");
  EXPECT_FALSE(input_take_drop(path, sizeof path));
}

// The wheel's notches (X buttons 4 up and 5 down) reach the next frame.
TEST_F(SdlBackend, WheelNotchesReachTheNextFrame) {
  ASSERT_TRUE(x->xdotool("click 4 click 4 click 4 click 5"));
  int wheel = 0;
  for (int i = 0; i < 40; ++i) {  // however the notches fall into frames
    pause_ms(20);
    platform_frame_begin();
    wheel += mouse_wheel();
  }
  EXPECT_EQ(wheel, 2) << "three up, one down";
}

// The title names what is shown and what is going on, in that order.
TEST_F(SdlBackend, TheTitleIsMadeOfItsParts) {
  display_set_title_subject("TEAPOT~1.OBJ (teapot model.obj)");
  display_set_title_activity("recording GIF (Shift+F12 stops)");
  EXPECT_TRUE(x->xdotool(
      "search --sync --name '^ZOLT - TEAPOT~1.OBJ \\(teapot model.obj\\) - recording GIF'"));
  display_set_title_activity(nullptr);
  EXPECT_TRUE(x->xdotool("search --sync --name '^ZOLT - TEAPOT~1.OBJ \\(teapot model.obj\\)$'"));
}

TEST_F(SdlBackend, APaletteChangeShowsByTheNextRetraceWait) {
  std::vector<uint8_t> black(64000, 0);
  Bitmap frame{320, 200, 8, 0, black.data(), nullptr};
  present_frame(frame);
  ASSERT_TRUE(x->wait_for_pixel(480, 360, Rgb{0, 0, 0}, 2000));
  palette_set_entry(0, 63, 0, 0);
  wait_vertical_retrace();
  EXPECT_TRUE(x->wait_for_pixel(480, 360, Rgb{255, 0, 0}, 2000));
}

}  // namespace
