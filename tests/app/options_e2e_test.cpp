// The viewer binary with options: the timed demo against the paced playback, a capture GIF
// against the PNG captures of the same frames, files named on the command line, the order
// option > variable > settings file, and command lines refused before any window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/gif_read.h"
#include "support/png_read.h"
#include "viewer_run.h"

namespace fs = std::filesystem;

namespace {

// The frame log's lines of frames, without those of message boxes.
std::string frames_only(const std::string& log) {
  std::stringstream in(log);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" mode=") != std::string::npos) out += line + "\n";
  }
  return out;
}

// A DEMO.REC holding the first frames of another.
std::string first_frames(const std::string& demo, int frames) {
  // A recording is MREC and three lists, each led by a little-endian 32-bit count: two lists of
  // 2-byte values, then one of single bytes. The cast to uint8_t keeps a byte of 128 or more from
  // turning negative and spoiling the result.
  auto count_at = [&](size_t at) {
    return static_cast<int>(
        static_cast<uint8_t>(demo[at]) | static_cast<uint8_t>(demo[at + 1]) << 8 |
        static_cast<uint8_t>(demo[at + 2]) << 16 | static_cast<uint8_t>(demo[at + 3]) << 24);
  };
  const int nx = count_at(4);
  const int ny = count_at(8 + 2 * nx);
  auto count_bytes = [](int n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
  };
  // Cuts all three lists to the same length and writes the new count before each; 300 frames make
  // 4 + 604 + 604 + 304 = 1,516 bytes. The recording must hold at least that many frames, or the
  // counts would promise more than substr returns.
  return "MREC" + count_bytes(frames) + demo.substr(8, 2 * frames) + count_bytes(frames) +
         demo.substr(12 + 2 * nx, 2 * frames) + count_bytes(frames) +
         demo.substr(16 + 2 * nx + 2 * ny, frames);
}

// Each test works in a copy of the run folder under its own name, so it may overwrite DEMO.REC or
// leave logs without touching what other tests start from.
class OptionsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = copy_run_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name) { return read_file(dir_ + "/" + name); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string dir_;
};

TEST_F(OptionsRun, TimedDemoPlaysThePacedFramesOnceAndTellsTheRate) {
  // The old recording is read in full before write opens the same name and empties it.
  write("DEMO.REC", first_frames(file("DEMO.REC"), 300));
  ViewerRun timed = run_viewer(dir_, {"ZOLT_FPS="}, "--timedemo --framelog timed.log");
  ASSERT_EQ(timed.exit_status, 0) << timed.output;
  const std::regex line(
      "timedemo: 300 frames in [0-9]+\\.[0-9]{3} s: [0-9]+\\.[0-9] frames/sec; frame time ms "
      "min/median/p99/max [0-9.]+/[0-9.]+/[0-9.]+/[0-9.]+\n");
  EXPECT_TRUE(std::regex_match(timed.output, line)) << timed.output;
  // The timed demo ends with its recording; the paced run is told to stop after the same 300
  // frames so the logs can be compared byte for byte.
  ViewerRun paced = run_viewer(dir_, {"ZOLT_FPS=", "ZOLT_FRAMES=300", "ZOLT_FRAMELOG=paced.log"});
  ASSERT_EQ(paced.exit_status, 0);
  EXPECT_EQ(count_lines(file("timed.log")), 300);
  EXPECT_EQ(file("timed.log"), file("paced.log")) << "only the waiting goes";
}

TEST_F(OptionsRun, TimedDemoThatCannotPlayOrIsStopped) {
  write("BAD.REC", "MREC\x05\x00\x00\x00xx");
  // Status 2 means the recording could not be played, whether named by option or variable; status
  // 1 means playback was cut short.
  struct Case {
    std::string args;
    std::vector<std::string> env;
    int status;
    const char* output;
  } cases[] = {
      {"--timedemo nothing.rec",
       {},
       2,
       "timedemo: cannot play nothing.rec: No such file or directory\n"},
      {"--timedemo BAD.REC", {}, 2, "timedemo: cannot play BAD.REC: not a ZOLT recording\n"},
      {"", {"ZOLT_TIMEDEMO=BAD.REC"}, 2, "timedemo: cannot play BAD.REC: not a ZOLT recording\n"},
      {"--timedemo --frames 25", {}, 1, "timedemo: stopped after 25 frames\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back("ZOLT_FRAMELOG=frames.log");
    ViewerRun run = run_viewer(dir_, env, c.args);
    EXPECT_EQ(run.exit_status, c.status) << c.args;
    EXPECT_EQ(run.output, c.output) << c.args;
    // A recording that cannot be played ends the run before its first frame. The runs share
    // frames.log, so the case that does log 25 frames stands last and leaves no lines for another
    // to find.
    EXPECT_EQ(count_lines(file("frames.log")), c.status == 2 ? 0 : 25) << c.args;
  }
}

// Every 40th frame of the demo at 50 frames a second: the GEM object it opens at frame
// 1959 brings a palette of its own.
TEST_F(OptionsRun, CaptureGifHoldsTheCapturedFramesWithTheirTimes) {
  // 2,000 frames taken every 40th give 50 pictures, frames 0 to 1960; 40 frames at 50 a second
  // last 0.8 s, the 80 hundredths expected of each.
  const std::vector<std::string> env = {"ZOLT_FPS=50", "ZOLT_FRAMES=2000", "ZOLT_CAPTURE_EVERY=40"};
  std::vector<std::string> png_env = env;
  png_env.push_back("ZOLT_CAPTURE=f%04d.png");
  ASSERT_EQ(run_viewer(dir_, png_env).exit_status, 0);
  // Scale 1 keeps one GIF pixel for each screen pixel, so the indices can be compared directly
  // with those of the PNG.
  ViewerRun gif_run = run_viewer(dir_, env, "--capture run.gif --gif-scale 1");
  ASSERT_EQ(gif_run.exit_status, 0) << gif_run.output;
  GifRead gif;
  ASSERT_TRUE(read_gif(dir_ + "/run.gif", gif));
  ASSERT_EQ(gif.frames.size(), 50u);
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 200);
  int hundredths = 0;
  int local_palettes = 0;
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%04zu.png", i * 40);
    IndexedPng png;
    ASSERT_TRUE(read_png(dir_ + name, png)) << name;
    const GifFrameRead& frame = gif.frames[i];
    EXPECT_EQ(frame.indices, png.indices) << name;
    std::vector<uint8_t> palette;
    for (const png_color& c : png.palette) palette.insert(palette.end(), {c.red, c.green, c.blue});
    EXPECT_EQ(frame.palette, palette) << name;
    EXPECT_EQ(frame.delay_cs, 80) << name;
    hundredths += frame.delay_cs;
    local_palettes += frame.local_palette;
  }
  EXPECT_EQ(hundredths, 4000) << "2000 frames at 50 a second";
  // Of the captured frames only the last, 1960, comes after the palette change at 1959, so only it
  // needs a palette of its own.
  EXPECT_EQ(local_palettes, 1);
}

TEST_F(OptionsRun, FilesOnTheCommandLine) {
  ASSERT_EQ(
      run_viewer(dir_, {"ZOLT_FRAMES=20", "ZOLT_FRAMELOG=default.log"}, "--no-demo").exit_status,
      0);
  // DEMO.REC is there, but a user who names a file wants to see it.
  ViewerRun opened =
      run_viewer(dir_, {"ZOLT_FRAMES=20", "ZOLT_FRAMELOG=die.log"}, "geo/DIE.GEO gem/KNOT.GEM");
  ASSERT_EQ(opened.exit_status, 0) << opened.output;
  const std::string die = file("die.log");
  EXPECT_EQ(count_lines(die), 20);
  EXPECT_NE(die.substr(0, 20), file("default.log").substr(0, 20)) << "the die, not the torus";
  // This run had DEMO.REC and no --no-demo, so the file named has to be what kept playback away.
  EXPECT_EQ(die.find(" demo=2"), std::string::npos) << die.substr(0, 200);
  // A file that cannot be read shows its message box; the default object stands in, and
  // the run ends with status 3.
  ViewerRun missing =
      run_viewer(dir_, {"ZOLT_FRAMES=20", "ZOLT_FRAMELOG=missing.log"}, "geo/NOTHERE.GEO");
  ASSERT_EQ(missing.exit_status, 3) << missing.output;
  EXPECT_EQ(frames_only(file("missing.log")), file("default.log"));
}

// The script opens the Open menu and chooses an object: with a file named on the command
// line the menu is one item longer, and nothing else differs (the start object named is the
// default one, listed once).
TEST_F(OptionsRun, FilesJoinTheOpenMenu) {
  // A recording left in place could play and get in the way of the scripted input.
  fs::remove(dir_ + "/DEMO.REC");
  fs::create_directory(dir_ + "/extra");
  fs::copy_file(dir_ + "/geo/DIE.GEO", dir_ + "/extra/MYDIE.GEO");
  const std::string script = "ZOLT_INPUT=" + std::string(ZOLT_TEST_DATA) + "/app/open.input";
  ASSERT_EQ(run_viewer(dir_, {script, "ZOLT_FRAMES=240", "ZOLT_FRAMELOG=plain.log"}).exit_status,
            0);
  ASSERT_EQ(run_viewer(dir_, {script, "ZOLT_FRAMES=240", "ZOLT_FRAMELOG=files.log"},
                       "geo/TORUS10M.GEO extra/MYDIE.GEO")
                .exit_status,
            0);
  std::stringstream plain(file("plain.log")), files(file("files.log"));
  int differing = 0, lines = 0;
  // Walks both logs in step and stops at the shorter, so a count of 240 also shows that neither is
  // short.
  for (std::string a, b; std::getline(plain, a) && std::getline(files, b); ++lines) {
    if (a == b) continue;
    ++differing;
    EXPECT_NE(a.find(" menu=4 "), std::string::npos) << "only while the Open menu shows: " << a;
  }
  EXPECT_EQ(lines, 240);
  // Without this the test would also pass if the file never reached the menu.
  EXPECT_GT(differing, 10);
}

TEST_F(OptionsRun, OptionOverVariableOverSettingsFile) {
  fs::remove(dir_ + "/DEMO.REC");
  fs::create_directories(dir_ + "/config/zolt");
  write("config/zolt/zolt.conf", "[display]\nfps = 35\n");
  auto log_of = [&](const std::vector<std::string>& more, const std::string& args) {
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir_ + "/config", "ZOLT_FRAMES=30",
                                    "ZOLT_FRAMELOG=frames.log"};
    env.insert(env.end(), more.begin(), more.end());  // the later assignment wins
    EXPECT_EQ(run_viewer(dir_, env, args).exit_status, 0) << args;
    return file("frames.log");
  };
  const std::string from_file = log_of({"ZOLT_FPS="}, "");
  // The two references run without the settings file. at_70 sets no pace at all, so the comparison
  // with ZOLT_FPS=70 below also pins the default.
  const std::string at_35 = log_of({"ZOLT_FPS=35", "XDG_CONFIG_HOME=/nowhere"}, "");
  const std::string at_70 = log_of({"ZOLT_FPS=", "XDG_CONFIG_HOME=/nowhere"}, "");
  EXPECT_EQ(from_file, at_35) << "the file's pace runs the virtual clock";
  EXPECT_NE(at_35, at_70);
  EXPECT_EQ(log_of({"ZOLT_FPS=70"}, ""), at_70) << "the variable wins over the file";
  EXPECT_EQ(log_of({"ZOLT_FPS=35"}, "--fps 70"), at_70) << "the option wins over both";
  EXPECT_EQ(count_lines(log_of({"ZOLT_FRAMES=9"}, "--frames 4")), 4);
  EXPECT_EQ(file("config/zolt/zolt.conf"), "[display]\nfps = 35\n") << "nothing changed it";
}

TEST_F(OptionsRun, ADamagedSettingsFileGetsOneLineAndTheRunGoesOn) {
  write("mine.conf", "[display]\nscale = 99\nfps = 35\n");
  ViewerRun run = run_viewer(dir_, {"ZOLT_FRAMES=3"}, "--config mine.conf --no-demo");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(
      run.output.rfind("mine.conf:2: scale: expected a whole number from 1 to 8, got \"99\"\n", 0),
      0u)
      << run.output;
  EXPECT_EQ(file("mine.conf"), "[display]\nscale = 99\nfps = 35\n");
}

TEST_F(OptionsRun, BadCommandLinesStopBeforeAnyWindow) {
  for (const char* args : {"--foo", "--scale 0", "--gif-aspect 1:1", "--window --fullscreen"}) {
    // ZOLT_VIDEO=sdl asks for a real window and the empty DISPLAY gives no X server for it, so the
    // refusal has to come from the command line alone.
    ViewerRun run =
        run_viewer(dir_, {"ZOLT_VIDEO=sdl", "DISPLAY="}, std::string(args) + " --framelog f.log");
    EXPECT_EQ(run.exit_status, 2) << args;
    EXPECT_EQ(count_lines(run.output), 1) << run.output;
    EXPECT_EQ(run.output.rfind("zolt: ", 0), 0u) << run.output;
    // The frame log was asked for on the same command line; it must not even have been created.
    EXPECT_FALSE(fs::exists(dir_ + "/f.log")) << args;
  }
  ViewerRun bad_variable = run_viewer(dir_, {"ZOLT_DEMO=2"});
  EXPECT_EQ(bad_variable.exit_status, 1) << "a variable keeps its status";
  EXPECT_EQ(bad_variable.output, "ZOLT_DEMO: expected 0 (no demo) or 1, got \"2\"\n");
}

// The help and the man page name the same options and variables.
TEST(Help, MatchesTheManPage) {
  ViewerRun help = run_viewer(ZOLT_RUN_DIR, {}, "--help");
  ASSERT_EQ(help.exit_status, 0);
  std::string man = read_file(std::string(ZOLT_SOURCE_DIR) + "/docs/zolt.6");
  ASSERT_FALSE(man.empty());
  // The man page writes a hyphen as a backslash and a dash. Each pass removes one backslash, so
  // the search from the start comes to an end.
  for (size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
  auto names = [](const std::string& text) {
    std::set<std::string> found;
    // A name ends in a letter or digit, so punctuation after it is left out. The pattern also
    // takes the tail of a hyphenated word, as -rate in frame-rate.
    const std::regex name("(--?[a-z][a-z0-9-]*[a-z0-9]|ZOLT_[A-Z_]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it) {
      found.insert(it->str());
    }
    return found;
  };
  std::set<std::string> in_help = names(help.output);
  std::set<std::string> in_man = names(man);
  for (const std::string& n : in_help) EXPECT_TRUE(in_man.count(n)) << n << " is not in zolt.6";
  // Because of those tails, a single-dash match in the manual's prose need not be an option; only
  // names with two dashes or ZOLT_ are held to the help.
  for (const std::string& n : in_man) {
    if (n.rfind("--", 0) == 0 || n.rfind("ZOLT_", 0) == 0) {
      EXPECT_TRUE(in_help.count(n)) << n << " is not in --help";
    }
  }
  EXPECT_TRUE(in_help.count("-record"));
  // Guards against empty sets: with no names found, the loops above would pass.
  EXPECT_GT(in_help.size(), 30u);
}

}  // namespace
