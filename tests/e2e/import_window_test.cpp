// End to end through the real window: a model that is slow to read (a stand-in reader that
// sleeps) is read in the background while the window goes on drawing, the status line says
// what is read, and Escape stops the read (the reader killed and reaped; the one waiting for
// the next model stays) instead of quitting;
// the default object stands in, and a second Escape quits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/viewer_run.h"
#include "e2e/xvfb.h"

namespace fs = std::filesystem;

extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

namespace {

// Pixels that are not black in a band of the window's rows (picture rows times 3.6).
int lit_pixels(const std::vector<Rgb>& screen, int first_row, int last_row, int width) {
  int lit = 0;
  for (int y = first_row; y < last_row; ++y) {
    for (int x = 0; x < width; ++x) lit += !(screen[size_t(y) * Xvfb::WIDTH + x] == Rgb{});
  }
  return lit;
}

// The viewer's children: the reader at work, and the one waiting for the next model.
int children(pid_t pid) {
  return shell("test $(pgrep -c -P " + std::to_string(pid) + ") -eq 0") == 0   ? 0
         : shell("test $(pgrep -c -P " + std::to_string(pid) + ") -eq 1") == 0 ? 1
                                                                               : 2;
}

TEST(ImportWindow, ASlowReadShowsItsStatusAndEscapeStopsIt) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const std::string dir = copy_run_dir("import_window");
  fs::remove(fs::path(dir) / "DEMO.REC");
  std::ofstream(fs::path(dir) / "sleep.obj") << "v 0 0 0\n";
  Xvfb x(dir);
  ASSERT_FALSE(x.display().empty());
  shell("cd " + dir + " && ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + x.display() +
        " ZOLT_VIDEO=sdl ZOLT_READER=" + FAKE_READER + " " + std::string(ZOLT_BINARY_DIR) +
        "/bin/zolt sleep.obj > out.txt 2> err.txt & echo $! > " + dir + "/zolt.pid");
  ASSERT_TRUE(x.xdotool("search --sync --name '^ZOLT'"));
  const auto pid = static_cast<pid_t>(std::atol(read_file(dir + "/zolt.pid").c_str()));
  pause_ms(1500);
  std::vector<Rgb> reading;
  ASSERT_TRUE(x.read_screen(reading));
  const int reading_children = children(pid);
  x.xdotool("key Escape");
  pause_ms(1000);
  std::vector<Rgb> stopped;
  ASSERT_TRUE(x.read_screen(stopped));
  const bool viewer_running = running(pid);
  const int stopped_children = children(pid);
  x.xdotool("key Escape");
  for (int i = 0; i < 60 && running(pid); ++i) pause_ms(50);
  const bool quit = !running(pid);
  stop_process(pid);
  // While reading: the status line (picture rows 8 to 15) holds text, the middle nothing.
  EXPECT_GT(lit_pixels(reading, 29, 54, 400), 300);
  EXPECT_LT(lit_pixels(reading, 250, 470, Xvfb::WIDTH), 2000) << "only the pointer is drawn";
  EXPECT_EQ(reading_children, 2) << "the reader and the one waiting for the next model";
  // Escape stopped the read: the viewer runs on with the torus, the reader gone.
  EXPECT_TRUE(viewer_running);
  EXPECT_EQ(stopped_children, 1) << "only the one waiting";
  EXPECT_GT(lit_pixels(stopped, 250, 470, Xvfb::WIDTH), 20000);
  EXPECT_TRUE(quit);
  EXPECT_EQ(read_file(dir + "/err.txt"), "");
  x.stop();
  remove_tree(dir);
}

}  // namespace
