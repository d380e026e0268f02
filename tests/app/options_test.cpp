// The command line: each option against its variable, bad values, the DOS switch, files,
// and the order settings file < environment < option.
#include "app/options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "desktop/settings.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"

namespace {

// Runs argument lists through options_parse and compares the status, message and Options that come
// back with expected values. Configurations are compared as text: by_option applies parsed options
// to a default DesktopConfig, by_variable fills one through desktop_env_parse, and describe
// flattens either into a string. This map stands in for the process environment and outlives each
// test, so a test that looks variables up assigns it first. The last tests cover failing
// allocations and the layering of settings file, environment and options on one configuration.
std::map<std::string, std::string> fake_env;
// An unset name gives a null pointer, while a name set to an empty text gives "". The pointer
// reaches into the map's own string, so it lasts only until fake_env is assigned again.
const char* fake_lookup(const char* name) {
  auto it = fake_env.find(name);
  return it == fake_env.end() ? nullptr : it->second.c_str();
}

// The tests release options with options_free before they assign another result to the same
// variable.
struct Parse {
  int status = 0;
  std::string message;
  Options options;
};

// The argv pointers refer to this function's own copy of args, which ends on return. Tests read
// file names and other texts afterwards, so options_parse must not keep pointers into argv. There
// is no null entry after the last argument: {"--scale", "5"} gives an argc of 3 and exactly three
// pointers.
Parse parse(std::vector<std::string> args) {
  args.insert(args.begin(), "zolt");
  std::vector<char*> argv;
  // The loop variable must be a reference, as data() of a copy would dangle after each round. The
  // program name goes in before this loop because inserting later could move the strings.
  for (std::string& a : args) argv.push_back(a.data());
  Parse p;
  char message[512] = "";
  p.status = options_parse(static_cast<int>(argv.size()), argv.data(), &p.options, message,
                           sizeof message);
  p.message = message;
  return p;
}

// Two configurations count as equal when these fields agree, so a field left out here is not
// compared; window_width and window_height are not part of it. A null text is written as "-",
// since building a std::string from null is undefined.
std::string describe(const DesktopConfig& c) {
  auto text = [](const char* t) { return std::string(t ? t : "-"); };
  return std::to_string(static_cast<int>(c.video)) + " " + std::to_string(c.scale) + " " +
         std::to_string(static_cast<int>(c.filter)) + " " + std::to_string(c.fullscreen) + " " +
         std::to_string(c.fps) + " " + std::to_string(c.mouse) + " " +
         std::to_string(c.frame_limit) + ":" + std::to_string(c.frames) + " " +
         std::to_string(c.capture_every) + " " + std::to_string(c.gif_scale) + " " +
         std::to_string(static_cast<int>(c.gif_aspect)) + " " + text(c.screenshots) + " " +
         text(c.input) + " " + text(c.capture) + " " + text(c.framelog) + " " +
         std::to_string(c.up);
}

// The configuration an option gives, and the one its variable gives: they must agree.
std::string by_option(const std::vector<std::string>& args) {
  Parse p = parse(args);
  EXPECT_EQ(p.status, OPTIONS_RUN) << p.message;
  DesktopConfig c;
  options_apply(p.options, &c);
  std::string described = describe(c);  // while the options still hold the texts
  options_free(&p.options);
  return described;
}
// Replaces the whole fake environment, so just one variable is set. The map stays filled on
// return, which keeps the value's text alive while the caller describes the result.
DesktopConfig by_variable(const char* name, const char* value) {
  fake_env = {{name, value}};
  DesktopConfig c;
  char message[256];
  EXPECT_EQ(desktop_env_parse(&c, fake_lookup, message, sizeof message), 0) << message;
  return c;
}

TEST(Options, EachOptionIsItsVariable) {
  struct Case {
    std::vector<std::string> args;
    const char* variable;
    const char* value;
  } cases[] = {
      {{"--video", "headless"}, "ZOLT_VIDEO", "headless"},
      {{"--scale", "5"}, "ZOLT_SCALE", "5"},
      {{"--scale=5"}, "ZOLT_SCALE", "5"},
      {{"--filter", "nearest"}, "ZOLT_FILTER", "nearest"},
      {{"--fullscreen"}, "ZOLT_FULLSCREEN", "1"},
      {{"--window"}, "ZOLT_FULLSCREEN", "0"},
      {{"--fps", "0"}, "ZOLT_FPS", "0"},
      {{"--frames", "12"}, "ZOLT_FRAMES", "12"},
      {{"--input", "script.txt"}, "ZOLT_INPUT", "script.txt"},
      {{"--capture", "f%03d.png"}, "ZOLT_CAPTURE", "f%03d.png"},
      {{"--capture", "run.gif"}, "ZOLT_CAPTURE", "run.gif"},
      {{"--capture-every", "7"}, "ZOLT_CAPTURE_EVERY", "7"},
      {{"--framelog", "frames.log"}, "ZOLT_FRAMELOG", "frames.log"},
      {{"--no-mouse"}, "ZOLT_MOUSE", "0"},
      {{"--screenshots", "/tmp/shots"}, "ZOLT_SCREENSHOTS", "/tmp/shots"},
      {{"--gif-scale", "1"}, "ZOLT_GIF_SCALE", "1"},
      {{"--gif-aspect", "4:3"}, "ZOLT_GIF_ASPECT", "4:3"},
      {{"--up", "+z"}, "ZOLT_UP", "+Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::string option = by_option(c.args);
    EXPECT_EQ(option, describe(by_variable(c.variable, c.value)));
    // Without this check, an option and a variable that were both ignored would agree on the
    // default configuration and pass.
    if (c.args[0] != "--window") {  // the one that gives the default
      EXPECT_NE(option, describe(DesktopConfig{})) << "the case must change something";
    }
  }
}

// Several values sit just outside a limit: 9 for a scale that ends at 8, 1001 for an fps that ends
// at 1000. 4294967296 is one more than 32 bits hold and would wrap to 0, a frame count that is
// accepted, if it were narrowed before the range check.
TEST(Options, BadValuesNameTheOptionAndWhatItTakes) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--scale", "9"}, "zolt: --scale: expected a whole number from 1 to 8, got \"9\""},
      {{"--scale", "-1"}, "zolt: --scale: expected a whole number from 1 to 8, got \"-1\""},
      {{"--video", "x11"}, "zolt: --video: expected sdl or headless, got \"x11\""},
      {{"--filter", "Sharp"}, "zolt: --filter: expected sharp, nearest or linear, got \"Sharp\""},
      {{"--fps", "1001"},
       "zolt: --fps: expected a whole number from 0 (unpaced) to 1000, got \"1001\""},
      {{"--frames", "4294967296"},
       "zolt: --frames: expected a whole number from 0 to 4294967295, got \"4294967296\""},
      {{"--capture-every", "0"},
       "zolt: --capture-every: expected a whole number from 1 to 4294967295, got \"0\""},
      {{"--capture", "f%s.png"}, "zolt: --capture: expected a file pattern with one frame"},
      {{"--capture", "f%03d.gif"}, "zolt: --capture: expected a file pattern with one frame"},
      {{"--gif-scale", "0"}, "zolt: --gif-scale: expected a whole number from 1 to 8, got \"0\""},
      {{"--gif-aspect", "square"}, "zolt: --gif-aspect: expected 16:10 (square pixels) or 4:3"},
      {{"--input", ""}, "zolt: --input: expected a file name, got \"\""},
      {{"--up", "Z"}, "zolt: --up: expected +X, -X, +Y, -Y, +Z or -Z, got \"Z\""},
      {{"--config", ""}, "zolt: --config: expected a file name, got \"\""},
      {{"--scale"}, "zolt: --scale needs a value (see zolt --help)"},
      {{"--foo"}, "zolt: unknown option --foo (see zolt --help)"},
      {{"--foo=1"}, "zolt: unknown option --foo=1 (see zolt --help)"},
      {{"-x"}, "zolt: unknown option -x (see zolt --help)"},
      {{"-RECORD"}, "zolt: unknown option -RECORD (see zolt --help)"},
      {{"a.geo", "-record"}, "zolt: unknown option -record (see zolt --help)"},
      {{"--fullscreen", "--window"}, "zolt: --fullscreen excludes --window"},
      {{"-record", "--timedemo"}, "zolt: --timedemo cannot be used with -record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Parse p = parse(c.args);
    EXPECT_EQ(p.status, OPTIONS_BAD);
    // rfind with position 0 can match only at the start, so the table may give just the beginning
    // of a long message, as it does for --capture.
    EXPECT_EQ(p.message.rfind(c.message, 0), 0u) << p.message;
    EXPECT_EQ(p.message.find('\n'), std::string::npos) << "one line";
    // A refused command line is freed too, because options before the bad one may already have
    // been stored, as with "a.geo" before "-record".
    options_free(&p.options);
  }
}

TEST(Options, HelpAndVersionComeFirst) {
  // The first list spells out its type because the element type of the outer braces is deduced
  // from it. The other two put an out-of-range value and an unknown option ahead of the request,
  // and neither may turn the result into an error.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--help"}, {"--scale", "99", "--version"}, {"--foo", "--help"}}) {
    testing::internal::CaptureStdout();
    Parse p = parse(args);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.status, OPTIONS_DONE) << args[0];
    EXPECT_FALSE(printed.empty());
  }
}

TEST(Options, RecordFilesDemoAndTimedDemo) {
  Parse p = parse({"-record", "geo/cube.geo", "--", "-odd.geo"});
  ASSERT_EQ(p.status, OPTIONS_RUN) << p.message;
  EXPECT_TRUE(p.options.record);
  // This has to be an ASSERT, since the next lines index files[0] and files[1]. The "--" itself is
  // not counted, and the name after it is a file despite its leading dash.
  ASSERT_EQ(p.options.file_count, 2);
  EXPECT_STREQ(p.options.files[0], "geo/cube.geo");
  EXPECT_STREQ(p.options.files[1], "-odd.geo");
  EXPECT_EQ(p.options.timedemo, nullptr);
  options_free(&p.options);

  // The value of --timedemo is optional: followed by another option, it falls back to DEMO.REC and
  // leaves --no-demo to be read as usual.
  p = parse({"--timedemo", "--no-demo"});
  ASSERT_EQ(p.status, OPTIONS_RUN) << p.message;
  EXPECT_FALSE(p.options.record);
  EXPECT_FALSE(p.options.demo);
  EXPECT_STREQ(p.options.timedemo, "DEMO.REC");
  options_free(&p.options);

  p = parse({"--timedemo=other.rec", "--config", "my.conf"});
  ASSERT_EQ(p.status, OPTIONS_RUN) << p.message;
  EXPECT_STREQ(p.options.timedemo, "other.rec");
  EXPECT_STREQ(p.options.config, "my.conf");
  options_free(&p.options);
}

TEST(Options, TheirVariablesAndTheOptionWins) {
  char message[256];
  Parse p = parse({});
  fake_env = {{"ZOLT_DEMO", "0"}, {"ZOLT_TIMEDEMO", "x.rec"}, {"ZOLT_CONFIG", "z.conf"}};
  ASSERT_EQ(options_environment(&p.options, fake_lookup, message, sizeof message), 0);
  EXPECT_FALSE(p.options.demo);
  EXPECT_STREQ(p.options.timedemo, "x.rec");
  EXPECT_STREQ(p.options.config, "z.conf");
  options_free(&p.options);

  // Both variables are still set from above, so this shows that options_environment leaves values
  // given on the command line alone.
  p = parse({"--timedemo", "y.rec", "--config", "w.conf"});
  ASSERT_EQ(options_environment(&p.options, fake_lookup, message, sizeof message), 0);
  EXPECT_STREQ(p.options.timedemo, "y.rec");
  EXPECT_STREQ(p.options.config, "w.conf");
  options_free(&p.options);

  fake_env = {{"ZOLT_DEMO", "no"}};
  p = parse({});
  EXPECT_EQ(options_environment(&p.options, fake_lookup, message, sizeof message), -1);
  EXPECT_STREQ(message, "ZOLT_DEMO: expected 0 (no demo) or 1, got \"no\"");
  options_free(&p.options);
  // Here the two sides of the conflict come from different sources. parse accepts -record by
  // itself, so the clash can only show up in options_environment, and the message names the
  // variable.
  p = parse({"-record"});
  fake_env = {{"ZOLT_TIMEDEMO", "DEMO.REC"}};
  EXPECT_EQ(options_environment(&p.options, fake_lookup, message, sizeof message), -1);
  EXPECT_STREQ(message, "ZOLT_TIMEDEMO: cannot be used with -record");
  options_free(&p.options);
}

// A first, successful parse counts the allocations needed. The loop then repeats the same parse
// once per allocation, failing the first, then the second and so on, so each point of failure is
// reached. The arguments mix texts and two file names to bring in different allocations.
TEST(Options, OutOfMemoryIsOneLineAndLeavesNothing) {
  const std::vector<std::string> args = {"--scale", "2",     "--timedemo", "--config",
                                         "c.conf",  "a.geo", "b.geo"};
  const long live = mem_live_blocks();
  const long before = mem_allocation_count();
  Parse p = parse(args);
  ASSERT_EQ(p.status, OPTIONS_RUN);
  // Taken before options_free, so the count covers the parse alone.
  const long needed = mem_allocation_count() - before;
  options_free(&p.options);
  ASSERT_EQ(mem_live_blocks(), live);
  for (long n = 1; n <= needed; ++n) {
    mem_fail_at(n);
    p = parse(args);
    // Reset straight after the parse, so the planned failure cannot reach the code that follows.
    mem_fail_at(0);
    EXPECT_EQ(p.status, OPTIONS_BAD) << n;
    EXPECT_EQ(p.message, "zolt: out of memory") << n;
    options_free(&p.options);
    // Back at the count from before the first parse: whatever was allocated ahead of the failure
    // has been released.
    EXPECT_EQ(mem_live_blocks(), live) << n;
  }
}

// The settings file, then the environment, then the command line.
TEST(Options, OptionBeatsVariableBeatsFileBeatsDefault) {
  // Must come before write_file, as the relative name zolt.conf is meant to land in the scratch
  // folder.
  ScratchDir scratch;
  write_file("zolt.conf",
             "[display]\nscale = 2\nfilter = linear\nfps = 30\nfullscreen = true\n"
             "[window]\nwidth = 1000\nheight = 700\n");
  // One configuration passes through all three steps in order, and each step overwrites only what
  // it sets. fps goes 30, 50, 60; filter goes from linear to nearest; scale stays 2.
  DesktopConfig c;
  char message[256];
  ASSERT_EQ(settings_load("zolt.conf", &c, message, sizeof message), 0) << message;
  fake_env = {{"ZOLT_FILTER", "nearest"}, {"ZOLT_FPS", "50"}};
  ASSERT_EQ(desktop_env_parse(&c, fake_lookup, message, sizeof message), 0);
  Parse p = parse({"--fps", "60", "--window"});
  options_apply(p.options, &c);
  // Freed before the checks, which is fine here because they read only numbers, flags and enum
  // values from c, not texts that may belong to the options.
  options_free(&p.options);
  settings_close();
  EXPECT_EQ(c.fps, 60);                       // option
  EXPECT_FALSE(c.fullscreen);                 // option over the file
  EXPECT_EQ(c.filter, ScaleFilter::NEAREST);  // environment over the file
  EXPECT_EQ(c.scale, 2);                      // file
  EXPECT_EQ(c.window_width, 1000);            // the stored window, as no scale was given
  EXPECT_EQ(c.gif_scale, 2);                  // default

  // Applied to the same c, which still holds the width of 1000 from the file. The file's own scale
  // of 2 left that width in place, but a scale given as an option sets it to 0.
  p = parse({"--scale", "4"});
  options_apply(p.options, &c);
  options_free(&p.options);
  EXPECT_EQ(c.scale, 4);
  EXPECT_EQ(c.window_width, 0) << "a scale given wins over the stored window size";
}

}  // namespace
