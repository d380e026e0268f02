// End to end through the real window: Xvfb runs the SDL build, xdotool drives it.
// A quick right click at the centre opens the menu and F12 saves a screenshot (5x6 pixels per
// picture pixel) that must hold the same indices as the headless capture of the same
// input; the frame-rate line at the top is left out, as the real clock makes it differ.
// A default object that cannot be loaded shows its message box red in the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/viewer_run.h"
#include "e2e/xvfb.h"
#include "support/png_read.h"

namespace fs = std::filesystem;

// The window system's libraries (X11, D-Bus, Mesa's GL), which SDL loads and unloads,
// keep memory at exit that LeakSanitizer cannot even name once they are unloaded; the
// leak checks of the platform code are the headless tests'. Read only by sanitizer builds.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace {

constexpr int TEXT_ROWS = 16;  // the frame-rate line and the status line above it
// The viewer in the window, for the same reason as above.
constexpr char NO_LEAK_CHECK[] = "ASAN_OPTIONS=detect_leaks=0 ";

using Picture = IndexedPng;

TEST(SdlWindow, RightClickMenuMatchesTheHeadlessRun) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const std::string dir = copy_run_dir("sdl");
  fs::remove(fs::path(dir) / "DEMO.REC");
  // The screen is the window's size, so the pointer starts on the picture's centre.
  Xvfb x(dir);
  ASSERT_FALSE(x.display().empty());
  const std::string env = NO_LEAK_CHECK + ("DISPLAY=" + x.display()) +
                          " ZOLT_VIDEO=sdl ZOLT_SCREENSHOTS=" + dir + "/shots ZOLT_FRAMES=3000 " +
                          "XDG_CONFIG_HOME=" + dir + "/config ";  // not the user's settings
  shell("cd " + dir + " && " + env + std::string(ZOLT_BINARY_DIR) +
        "/bin/zolt > viewer.log 2>&1 & echo $! > " + dir + "/zolt.pid");
  const bool found = x.xdotool("search --sync --name '^ZOLT'");
  if (found) {
    pause_ms(800);
    // A click as quick as xdotool makes it: press and release fall between two frames.
    x.xdotool("mousemove 480 360 click 3");
    pause_ms(3000);  // the pop-up zooms in over 17 frames, however loaded the machine
    x.xdotool("key F12");
    pause_ms(800);
    x.xdotool("key Escape");
  }
  pause_ms(1000);
  stop_process(static_cast<pid_t>(std::atol(read_file(dir + "/zolt.pid").c_str())));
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
  x.stop();
  remove_tree(dir);
}

// The box's background is colour 0 turned red after the box was presented, and its text
// colour 1 of the VGA's default palette (blue): no object has set colours yet. Its text
// also reaches standard error, while standard output keeps the console text alone.
TEST(SdlWindow, ADefaultObjectThatCannotLoadShowsItsMessageBoxRed) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const std::string dir = copy_run_dir("sdl_box");
  fs::remove(fs::path(dir) / "DEMO.REC");
  for (const auto& entry : fs::directory_iterator(fs::path(dir) / "geo")) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "torus10m.geo") fs::remove(entry.path());
  }
  std::ofstream(fs::path(dir) / "geo" / "torus10m.GEO") << "not an object\n";
  Xvfb x(dir);
  ASSERT_FALSE(x.display().empty());
  shell("cd " + dir + " && " + NO_LEAK_CHECK + "DISPLAY=" + x.display() + " ZOLT_VIDEO=sdl " +
        std::string(ZOLT_BINARY_DIR) + "/bin/zolt > out.txt 2> err.txt & echo $! > " + dir +
        "/zolt.pid");
  ASSERT_TRUE(x.xdotool("search --sync --name '^ZOLT'"));
  const Rgb red{255, 0, 0}, blue{0, 0, 170};
  const bool shown_red = x.wait_for_pixel(Xvfb::WIDTH / 2, Xvfb::HEIGHT / 2, red, 4000);
  std::vector<Rgb> screen;
  ASSERT_TRUE(x.read_screen(screen));
  int text = 0;  // fully blue pixels on the box's three rows
  for (int y = 0; y < 110; ++y) {
    for (int xx = 0; xx < Xvfb::WIDTH; ++xx) text += screen[size_t(y) * Xvfb::WIDTH + xx] == blue;
  }
  x.xdotool("mousemove 480 360 key space");  // ends the wait, and the run with it
  for (int i = 0; i < 60 && shell("kill -0 $(cat " + dir + "/zolt.pid) 2>/dev/null") == 0; ++i) {
    pause_ms(100);
  }
  stop_process(static_cast<pid_t>(std::atol(read_file(dir + "/zolt.pid").c_str())));
  EXPECT_TRUE(shown_red);
  EXPECT_GT(text, 500);
  EXPECT_EQ(read_file(dir + "/err.txt"), "STOP! \"geo\\torus10m.GEO\" is not a GEO file type !!\n");
  const std::string out = read_file(dir + "/out.txt");
  EXPECT_EQ(out.rfind("\nZOLT ", 0), 0u) << out;
  EXPECT_EQ(out.find("STOP!"), std::string::npos) << out;
  x.stop();
  remove_tree(dir);
}

}  // namespace
