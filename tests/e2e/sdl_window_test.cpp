// End to end through the real window: Xvfb runs the SDL build, xdotool opens the menu with
// a right click at the centre and presses F12; the screenshot (5x6 pixels per picture
// pixel) must hold the same indices as the headless capture of the same input. The
// frame-rate line at the top is left out: the real clock makes it differ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/viewer_run.h"
#include "support/png_read.h"

namespace fs = std::filesystem;

namespace {

constexpr int TEXT_ROWS = 16;  // the frame-rate line and the status line above it

using Picture = IndexedPng;

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

int shell(const std::string& command) {
  return std::system(command.c_str());
}

void pause_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(SdlWindow, RightClickMenuMatchesTheHeadlessRun) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const std::string dir = copy_run_dir("sdl");
  fs::remove(fs::path(dir) / "DEMO.REC");
  const std::string display = ":" + std::to_string(90 + ::getpid() % 500);
  // The screen is the window's size, so the pointer starts on the picture's centre.
  ASSERT_EQ(shell("Xvfb " + display +
                  " -screen 0 960x720x24 -nolisten tcp >/dev/null 2>&1 & "
                  "echo $! > " +
                  dir + "/xvfb.pid"),
            0);
  pause_ms(1500);
  const std::string env = "DISPLAY=" + display + " ZOLT_VIDEO=sdl ZOLT_SCREENSHOTS=" + dir +
                          "/shots ZOLT_FRAMES=3000 " + "XDG_CONFIG_HOME=" + dir +
                          "/config ";  // not the user's settings
  shell("cd " + dir + " && " + env + std::string(ZOLT_BINARY_DIR) +
        "/bin/zolt > viewer.log 2>&1 & echo $! > " + dir + "/zolt.pid");
  const std::string xdo = "DISPLAY=" + display + " xdotool ";
  const bool found = shell(xdo + "search --sync --name '^ZOLT' > " + dir + "/window.id") == 0;
  if (found) {
    pause_ms(800);
    shell(xdo + "mousemove 480 360 mousedown 3");
    pause_ms(200);
    shell(xdo + "mouseup 3");
    pause_ms(3000);  // the pop-up zooms in over 17 frames, however loaded the machine
    shell(xdo + "key F12");
    pause_ms(800);
    shell(xdo + "key Escape");
  }
  pause_ms(1000);
  shell("kill $(cat " + dir + "/zolt.pid) $(cat " + dir + "/xvfb.pid) 2>/dev/null");
  ASSERT_TRUE(found) << read_file(dir + "/viewer.log");

  Picture shot;
  ASSERT_TRUE(read_png(dir + "/shots/zolt_0000.png", shot)) << read_file(dir + "/viewer.log");
  ASSERT_EQ(shot.width, 1600u);
  ASSERT_EQ(shot.height, 1200u);

  std::ofstream(dir + "/menu.input") << "0 mouse 0 320 100\n50 mouse 2 320 100\n"
                                        "60 mouse 0 320 100\n";
  ViewerRun headless =
      run_viewer(dir, {"ZOLT_INPUT=" + dir + "/menu.input", "ZOLT_FRAMES=120",
                       "ZOLT_CAPTURE=" + dir + "/head%03d.png", "ZOLT_CAPTURE_EVERY=119"});
  ASSERT_EQ(headless.exit_status, 0) << headless.output;
  Picture frame;
  ASSERT_TRUE(read_png(dir + "/head119.png", frame));
  int differing = 0;
  for (int y = TEXT_ROWS; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      differing += shot.indices[size_t(y * 6 + 3) * 1600 + x * 5 + 2] != frame.indices[y * 320 + x];
    }
  }
  EXPECT_EQ(differing, 0);
  fs::remove_all(dir);
}

}  // namespace
