// The real window under Xvfb, driven by xdotool: Shift+F12 records a GIF (the title says so
// while it records), and Alt+Enter is remembered in the settings file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/viewer_run.h"
#include "e2e/xvfb.h"
#include "support/gif_read.h"

namespace {

// Hands the command to a shell and collects its standard output until end of file. The text keeps
// its trailing newline, which is why the expected titles below end in \n, and it is empty when the
// pipe cannot be opened.
std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 256> buffer;
    size_t got;
    // The buffer holds no terminating zero, so exactly the bytes read are appended; the last read
    // may be shorter than 256.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      text.append(buffer.data(), got);
    pclose(pipe);
  }
  return text;
}

// Readings are gathered first and checked only after the viewer and the X server have been
// stopped.
TEST(OptionsWindow, RecordsAGifAndRemembersFullscreen) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const std::string dir = copy_run_dir("window_options");
  Xvfb x(dir);
  ASSERT_FALSE(x.display().empty());
  const std::string& display = x.display();
  // The settings folder lies inside the test's own folder, so the file checked at the end can only
  // come from this run.
  const std::string env = "DISPLAY=" + display + " ZOLT_VIDEO=sdl XDG_CONFIG_HOME=" + dir +
                          "/config" + " ZOLT_SCREENSHOTS=" + dir + "/shots ZOLT_FRAMES=5000 ";
  // The cd belongs to the background part alone, so the pid file needs the full folder path while
  // viewer.log lands in the folder.
  shell("cd " + dir + " && " + env + std::string(ZOLT_BINARY_DIR) +
        "/bin/zolt --no-demo > viewer.log 2>&1 & echo $! > " + dir + "/zolt.pid");
  const std::string xdo = "DISPLAY=" + display + " xdotool ";
  // Called through the shell directly because Xvfb::xdotool discards the output, and the window's
  // id is needed here.
  const bool found = shell(xdo + "search --sync --name '^ZOLT' > " + dir + "/window.id") == 0;
  std::string title_recording, title_after;
  if (found) {
    const std::string window = " $(head -1 " + dir + "/window.id)";
    pause_ms(800);
    // The window's centre is (480, 360), so this point lies 120 pixels right of it and 60 above.
    shell(xdo + "mousemove 600 300 key shift+F12");  // off the centre: the object turns
    pause_ms(500);
    title_recording = output_of(xdo + "getwindowname" + window);
    pause_ms(1500);
    shell(xdo + "key shift+F12");
    pause_ms(800);
    title_after = output_of(xdo + "getwindowname" + window);
    shell(xdo + "key alt+Return");
    pause_ms(800);
    shell(xdo + "key Escape");
  }
  pause_ms(1000);
  // An empty pid file reads as 0, for which stop_process does nothing.
  stop_process(static_cast<pid_t>(std::atol(read_file(dir + "/zolt.pid").c_str())));
  x.stop();
  const std::string log = read_file(dir + "/viewer.log");
  ASSERT_TRUE(found) << log;
  EXPECT_EQ(title_recording, "ZOLT - TORUS10M.GEO - recording GIF (Shift+F12 stops)\n");
  EXPECT_EQ(title_after, "ZOLT - TORUS10M.GEO\n");
  // The match ends at the opening bracket, leaving open what the viewer prints after it.
  EXPECT_NE(log.find("GIF saved: " + dir + "/shots/zolt_0000.gif ("), std::string::npos) << log;

  GifRead gif;
  ASSERT_TRUE(read_gif(dir + "/shots/zolt_0000.gif", gif)) << log;
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 400);
  EXPECT_GT(gif.frames.size(), 20u) << "about 50 frames a second for 1.5 s or more";
  // GIF delays count hundredths of a second, so 2 means 20 ms, or 50 frames a second.
  for (const GifFrameRead& frame : gif.frames) EXPECT_GE(frame.delay_cs, 2);
  EXPECT_NE(gif.frames.front().indices, gif.frames.back().indices) << "the object turned";

  const std::string settings = read_file(dir + "/config/zolt/zolt.conf");
  EXPECT_NE(settings.find("[display]\nfullscreen = true\n"), std::string::npos) << settings;
  // A failed ASSERT returns earlier and leaves the folder, with its log, in place.
  remove_tree(dir);
}

// The window title names what is shown: the Open menu's name of the object, and its file's
// name when that differs, so look-alike aliases can be told apart; the arrow keys step
// through the Open menu, round from its last entry to its first.
TEST(OptionsWindow, TheTitleNamesTheObjectShown) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  const std::string dir = copy_run_dir("window_title");
  // The object's name comes from the file name: the cube's data is expected to show up as a
  // teapot.
  shell("cp " ZOLT_TEST_DATA "/import/cube.obj " + dir + "/teapot.obj");
  Xvfb x(dir);
  ASSERT_FALSE(x.display().empty());
  const std::string& display = x.display();
  const std::string env =
      "DISPLAY=" + display + " ZOLT_VIDEO=sdl XDG_CONFIG_HOME=" + dir + "/config ZOLT_FRAMES=5000 ";
  shell("cd " + dir + " && " + env + std::string(ZOLT_BINARY_DIR) +
        "/bin/zolt teapot.obj > viewer.log 2>&1 & echo $! > " + dir + "/zolt.pid");
  const std::string xdo = "DISPLAY=" + display + " xdotool ";
  const bool found = shell(xdo + "search --sync --name '^ZOLT' > " + dir + "/window.id") == 0;
  std::vector<std::string> titles;
  if (found) {
    const std::string window = " $(head -1 " + dir + "/window.id)";
    pause_ms(800);
    titles.push_back(output_of(xdo + "getwindowname" + window));
    shell(xdo + "mousemove 480 360 key Right");  // keys go to the window under the pointer
    pause_ms(500);
    titles.push_back(output_of(xdo + "getwindowname" + window));
    // Left takes back the step made by Right, so the third title must equal the first.
    shell(xdo + "key Left");
    pause_ms(500);
    titles.push_back(output_of(xdo + "getwindowname" + window));
    shell(xdo + "key Escape");
  }
  pause_ms(500);
  stop_process(static_cast<pid_t>(std::atol(read_file(dir + "/zolt.pid").c_str())));
  x.stop();
  ASSERT_TRUE(found) << read_file(dir + "/viewer.log");
  // One comparison checks the number, order and text of the titles. TEAPOT.OBJ and teapot.obj
  // differ in case, so the file's name follows in brackets; DIE.GEO stands alone.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"ZOLT - TEAPOT.OBJ (teapot.obj)\n", "ZOLT - DIE.GEO\n",
                                      "ZOLT - TEAPOT.OBJ (teapot.obj)\n"}));
  remove_tree(dir);
}

}  // namespace
