// The desktop's part of a run: the environment's checks, the frame log, frame capture and
// screenshots, fed by the platform's hooks.
#include "desktop/run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "../platform/test_env.h"
#include "desktop/capture.h"
#include "desktop/desktop_env.h"
#include "desktop/screenshot.h"
#include "platform/clock.h"
#include "platform/crc32.h"
#include "platform/display.h"
#include "platform/input.h"
#include "support/png_read.h"

namespace {

// The variables that the parser and folder tests see in place of the real environment. Each test
// that uses the map assigns it whole before calling, so nothing carries over from an earlier case.
// The map sits at namespace scope because fake_lookup is passed as a plain function and has
// nowhere else to keep state.
std::map<std::string, std::string> fake_env;
// Answers like getenv: null for a name that is absent, but an empty string for a name set to
// nothing, so the tests can tell the two apart. The pointer leads into fake_env and is good until
// the map is assigned again.
const char* fake_lookup(const char* name) {
  auto it = fake_env.find(name);
  return it == fake_env.end() ? nullptr : it->second.c_str();
}

TEST(DesktopEnv, DefaultsWhenNothingIsSet) {
  fake_env = {{"ZOLT_SCALE", ""}};  // empty counts as unset
  DesktopConfig c;
  char message[256];
  ASSERT_EQ(desktop_env_parse(&c, fake_lookup, message, sizeof message), 0);
  EXPECT_EQ(c.video, VideoBackend::SDL);
  // ZOLT_SCALE is present but empty here, so the 3 comes from the default and not from parsing the
  // value.
  EXPECT_EQ(c.scale, 3);
  EXPECT_EQ(c.filter, ScaleFilter::SHARP);
  EXPECT_EQ(c.fps, 70);
  EXPECT_TRUE(c.mouse);
  EXPECT_FALSE(c.frame_limit);
  EXPECT_EQ(c.capture_every, 1u);
  EXPECT_EQ(c.threads, 0);  // the renderer's default
}

TEST(DesktopEnv, ValuesAcceptedAndRefused) {
  // The numbers sit on the edges of their ranges: 8 and 9 for the scale, 64 and 65 for the
  // threads, and 4294967296, one more than 32 bits hold. " 3" and "70.5" are values strtol alone
  // would take, skipping the blank or stopping at the point, so the whole text has to be checked.
  struct Case {
    const char* name;
    const char* value;
    const char* message;  // null: accepted
  } cases[] = {
      {"ZOLT_VIDEO", "headless", nullptr},
      {"ZOLT_VIDEO", "x11", "ZOLT_VIDEO: expected sdl or headless, got \"x11\""},
      {"ZOLT_SCALE", "8", nullptr},
      {"ZOLT_SCALE", "x", "ZOLT_SCALE: expected a whole number from 1 to 8, got \"x\""},
      {"ZOLT_SCALE", "0", "ZOLT_SCALE: expected a whole number from 1 to 8, got \"0\""},
      {"ZOLT_SCALE", "9", "ZOLT_SCALE: expected a whole number from 1 to 8, got \"9\""},
      {"ZOLT_SCALE", " 3", "ZOLT_SCALE: expected a whole number from 1 to 8, got \" 3\""},
      {"ZOLT_FILTER", "linear", nullptr},
      {"ZOLT_FILTER", "Sharp", "ZOLT_FILTER: expected sharp, nearest or linear, got \"Sharp\""},
      {"ZOLT_FPS", "0", nullptr},
      {"ZOLT_FPS", "-1", "ZOLT_FPS: expected a whole number from 0 (unpaced) to 1000, got \"-1\""},
      {"ZOLT_FPS", "70.5",
       "ZOLT_FPS: expected a whole number from 0 (unpaced) to 1000, got \"70.5\""},
      {"ZOLT_MOUSE", "0", nullptr},
      {"ZOLT_MOUSE", "no", "ZOLT_MOUSE: expected 0 (no mouse) or 1, got \"no\""},
      {"ZOLT_FRAMES", "0", nullptr},
      {"ZOLT_FRAMES", "4294967296",
       "ZOLT_FRAMES: expected a whole number from 0 to 4294967295, got \"4294967296\""},
      {"ZOLT_CAPTURE_EVERY", "0",
       "ZOLT_CAPTURE_EVERY: expected a whole number from 1 to 4294967295, got \"0\""},
      {"ZOLT_THREADS", "64", nullptr},
      {"ZOLT_THREADS", "0", "ZOLT_THREADS: expected a whole number from 1 to 64, got \"0\""},
      {"ZOLT_THREADS", "65", "ZOLT_THREADS: expected a whole number from 1 to 64, got \"65\""},
      {"ZOLT_CAPTURE", "f%05d.png", nullptr},
      {"ZOLT_CAPTURE", "f%s.png", "ZOLT_CAPTURE: expected a file pattern with one frame number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << "=" << c.value);
    // One variable at a time, so a refusal can only be about the value under test.
    fake_env = {{c.name, c.value}};
    DesktopConfig config;
    char message[256] = "";
    int r = desktop_env_parse(&config, fake_lookup, message, sizeof message);
    if (!c.message) {
      EXPECT_EQ(r, 0) << message;
    } else {
      EXPECT_EQ(r, -1);
      // rfind with position 0 can match only at the start, which makes this a "begins with" check:
      // the message may go on after the listed text.
      EXPECT_EQ(std::string(message).rfind(c.message, 0), 0u) << message;
    }
  }
}

// The pattern comes from the user and ends up expanded like a printf format, so what is accepted
// is narrow: one d, i or u with at most a width, and any number of %%. "%s" and "%n" would make
// printf treat the number as a pointer, "%*d" would take a second argument, and "%%d" is refused
// because it prints a percent sign and a letter, with no number at all.
TEST(CapturePattern, OnlyOneFrameNumberAndPercentSigns) {
  struct Case {
    const char* pattern;
    const char* expanded;  // for frame 42; null: refused
  } cases[] = {
      {"shots/f%05d.png", "shots/f00042.png"},
      {"f%d.png", "f42.png"},
      {"f%i-%%.png", "f42-%.png"},
      {"%u", "42"},
      {"f%5d.png", "f   42.png"},
      {"%1d", "42"},
      {"100%%/f%03d", "100%/f042"},
      {"f.png", nullptr},
      {"%d%d", nullptr},
      {"%s", nullptr},
      {"%n%d", nullptr},
      {"%x", nullptr},
      {"%-5d", nullptr},
      {"%ld", nullptr},
      {"%.3d", nullptr},
      {"%*d", nullptr},
      {"%d%", nullptr},
      {"%099999999d", nullptr},
      {"%%d", nullptr},
  };
  for (const Case& c : cases) {
    char out[64] = "";
    int r = capture_pattern_format(c.pattern, 42, out, sizeof out);
    // The check and the formatter have to agree on every row; a pattern passed at start-up must
    // not be refused later, when a frame is due.
    EXPECT_EQ(capture_pattern_check(c.pattern), c.expanded ? 0 : -1) << c.pattern;
    if (c.expanded)
      EXPECT_STREQ(out, c.expanded) << c.pattern;
    else
      EXPECT_EQ(r, -1) << c.pattern;
  }
  // "frame00001" needs 11 bytes with its terminator. A buffer that is too small gives -1, not a
  // shortened name that several frames could share.
  char small[8];
  EXPECT_EQ(capture_pattern_format("frame%05d", 1, small, sizeof small), -1);
}

// The extension starts at the last point of the last path component, unless that point is its
// first character. So the point in the folder "a.b" does not count, ".f007" is all name, and
// "f.tar.png" is split before ".png".
TEST(CapturePattern, SuffixGoesBeforeTheExtensionOfTheFileName) {
  struct Case {
    const char* path;
    const char* want;  // null: does not fit in 16 bytes
  } cases[] = {
      {"shots/f007.png", "shots/f007-box.png"},
      {"f007", "f007-box"},
      {"a.b/f007", "a.b/f007-box"},
      {"d/.f007", "d/.f007-box"},
      {"f.tar.png", "f.tar-box.png"},
      {"abcdefghijk.png", nullptr},
  };
  for (const Case& c : cases) {
    char path[20] = "";
    std::snprintf(path, sizeof path, "%s", c.path);
    // "abcdefghijk.png" fills 16 bytes exactly with its terminator, and four more characters make
    // 20. The array does have 20, so the refusal must come from the size passed in, and even a
    // write past that size would stay inside the array.
    int r = capture_name_add_suffix(path, c.want ? sizeof path : 16, "-box");
    if (c.want)
      EXPECT_STREQ(path, c.want);
    else
      EXPECT_EQ(r, -1) << c.path;
  }
}

TEST(FrameLog, LineFormat) {
  const uint8_t digits[] = "123456789";
  EXPECT_EQ(crc32_compute(digits, 9), 0xCBF43926u);  // the standard check value
  std::vector<uint8_t> pixels(64000, 0), palette(768, 0);
  pixels[100] = 9;
  char expect[128];
  // The fixed part of a line: the frame number, then the CRC of the indices and the CRC of the
  // palette, eight hex digits each. For frame 17 that is 2 + 1 + 8 + 1 + 8 = 20 characters.
  std::snprintf(expect, sizeof expect, "17 %08x %08x", crc32_compute(pixels.data(), 64000),
                crc32_compute(palette.data(), 768));
  char line[256];
  ASSERT_GT(framelog_format(line, sizeof line, 17, pixels.data(), palette.data(), "mode 0"), 0);
  EXPECT_EQ(std::string(line), std::string(expect) + " mode 0\n");
  // An empty note also drops the blank before it, so the line ends right after the second CRC.
  ASSERT_GT(framelog_format(line, sizeof line, 17, pixels.data(), palette.data(), ""), 0);
  EXPECT_EQ(std::string(line), std::string(expect) + "\n");
  // Ten bytes cannot hold the 20 characters, and the formatter reports that instead of returning a
  // cut line.
  EXPECT_EQ(framelog_format(line, 10, 17, pixels.data(), palette.data(), ""), -1);
}

class RunTest : public PlatformTest {
 protected:
  static std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // desktop_init with the given variables set on top of the clean environment.
  int init_with(std::initializer_list<std::pair<const char*, const char*>> vars) {
    // The last argument lets a value replace one already set. The variable stays set after
    // desktop_init returns, even when that fails, so a test that starts more than once has to
    // unset what the next start should not see.
    for (auto& [name, value] : vars) setenv(name, value, 1);
    return desktop_init();
  }
};

TEST_F(RunTest, InitRefusesBadScriptAndUnwritableLog) {
  TempFolder dir;
  write_text(dir / "in.txt", "0 key 1\nbad\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(init_with({{"ZOLT_INPUT", (dir / "in.txt").c_str()}}), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("in.txt line 2"), std::string::npos) << err;
  // Left in place, the bad script could make the next start fail for the wrong reason.
  unsetenv("ZOLT_INPUT");
  testing::internal::CaptureStderr();
  EXPECT_EQ(init_with({{"ZOLT_FRAMELOG", (dir / "no/such/log.txt").c_str()}}), -1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ZOLT_FRAMELOG: cannot write ", 0), 0u) << err;
  unsetenv("ZOLT_FRAMELOG");
  testing::internal::CaptureStderr();
  EXPECT_EQ(init_with({{"ZOLT_SCALE", "x"}}), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ZOLT_SCALE: expected a whole number from 1 to 8, got \"x\"\n");
}

TEST_F(RunTest, FrameLogHasOneLinePerPresentWithTheCurrentFrameAndNote) {
  TempFolder dir;
  ASSERT_EQ(init_with({{"ZOLT_FRAMELOG", (dir / "log.txt").c_str()}}), 0);
  uint8_t red[3] = {63, 0, 0};
  // The expected lines are made with framelog_format itself. The text of a line is checked by the
  // LineFormat test; here it matters which lines appear, in what order and with which state.
  std::vector<std::string> want;
  for (uint32_t f = 0; f < 3; ++f) {
    ASSERT_EQ(platform_frame_begin(), f);
    pixels[f] = static_cast<uint8_t>(f + 1);
    // The palette changes in frame 1 alone, so the lines of frames 0 and 1 must differ in their
    // palette CRC.
    if (f == 1) palette_write(red, 4, 1);
    desktop_set_frame_note(f == 0 ? "" : ("view " + std::to_string(f)).c_str());
    char line[128];
    if (f == 2) {  // a message box: its own line, as it looks while it waits
      platform_message_box_begin();
      present_frame(frame());
      // The palette changes after the box was presented but before the wait. The expected line is
      // formatted after this write, so the log has to take the state at the wait, not at the
      // present. Two waits follow and one line is expected. The present after the box then logs
      // frame 2 again with its own note, which makes four lines for three frames.
      palette_write(red, 0, 1);
      framelog_format(line, sizeof line, f, pixels, headless_palette(), "message box");
      want.push_back(line);
      wait_vertical_retrace();
      wait_vertical_retrace();
      platform_message_box_end();
    }
    present_frame(frame());
    framelog_format(line, sizeof line, f, pixels, headless_palette(),
                    f == 0 ? "" : ("view " + std::to_string(f)).c_str());
    want.push_back(line);
  }
  platform_shutdown();
  std::string all;
  for (auto& l : want) all += l;
  EXPECT_EQ(read_text(dir / "log.txt"), all);
  EXPECT_EQ(want[0].substr(0, 2), "0 ");
  // With a one-digit frame number the first CRC takes characters 2 to 9 and the palette CRC 11 to
  // 18. Without this check, a palette that never changed would still give matching logs.
  EXPECT_NE(want[1].substr(11, 8), want[0].substr(11, 8));  // the palette CRC moved
}

TEST_F(RunTest, CaptureWritesEveryNthFrameWithExactIndices) {
  TempFolder dir;
  std::string pattern = dir / "f%03d.png";
  ASSERT_EQ(init_with({{"ZOLT_CAPTURE", pattern.c_str()}, {"ZOLT_CAPTURE_EVERY", "2"}}), 0);
  // Six-bit palette levels. They are widened by repeating their top bits, v * 4 + v / 16: 63 gives
  // 255, 32 gives 128 + 2 = 130, and 1 gives 4.
  uint8_t rgb[6] = {63, 32, 1, 0, 0, 63};
  palette_write(rgb, 254, 2);
  for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>((i * 37) >> 3);
  for (uint32_t f = 0; f < 5; ++f) {
    platform_frame_begin();
    // The first pixel holds the frame number, so a file shows which frame it was taken from:
    // f000.png must still have 0 there after four more frames.
    pixels[0] = static_cast<uint8_t>(f);
    present_frame(frame());
  }
  // With a step of 2, frames 0, 2 and 4 are written, and the odd ones must leave no file.
  for (const char* name : {"f001.png", "f003.png"}) {
    EXPECT_EQ(std::fopen((dir / name).c_str(), "rb"), nullptr) << name;
  }
  IndexedPng png;
  ASSERT_TRUE(read_png(dir / "f004.png", png));
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  // pixels has not changed since frame 4 was presented, so it can be compared directly with that
  // frame's file.
  EXPECT_EQ(std::memcmp(png.indices.data(), pixels, 64000), 0);
  ASSERT_EQ(png.palette.size(), 256u);
  EXPECT_EQ(png.palette[254].red, 255);
  EXPECT_EQ(png.palette[254].green, 130);
  EXPECT_EQ(png.palette[254].blue, 4);
  EXPECT_EQ(png.palette[255].blue, 255);
  ASSERT_TRUE(read_png(dir / "f000.png", png));
  EXPECT_EQ(png.indices[0], 0);
}

TEST_F(RunTest, CaptureIntoAMissingFolderSaysSoOnceAndTheRunGoesOn) {
  TempFolder dir;
  std::string pattern = dir / "missing/f%d.png";
  ASSERT_EQ(init_with({{"ZOLT_CAPTURE", pattern.c_str()}}), 0);
  testing::internal::CaptureStderr();
  for (int f = 0; f < 3; ++f) {
    platform_frame_begin();
    present_frame(frame());
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ZOLT_CAPTURE: cannot write frame 0 to "), 0u) << err;
  // Three captures fail but one line break is printed, and the message names frame 0, the first to
  // fail.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(RunTest, HeadlessRunsAreRepeatable) {
  TempFolder dir;
  std::string logs[2];
  for (std::string& log : logs) {
    // The run before left its marks in the first 20 pixels; both runs must start from the same
    // picture.
    std::memset(pixels, 0, sizeof pixels);
    ASSERT_EQ(init_with({{"ZOLT_FRAMELOG", (dir / "log.txt").c_str()}}), 0);
    EXPECT_TRUE(platform_headless());
    for (int f = 0; f < 20; ++f) {
      platform_frame_begin();
      // Putting the clock into the picture makes a run that reads other times log other CRCs. The
      // logs match only if the headless clock gives the same values in both runs.
      pixels[f] = static_cast<uint8_t>(clock_now());
      present_frame(frame());
    }
    // Ends the run before its log is read. The next run uses the same path, so it also has to
    // begin the log afresh: appending would make the second text longer than the first.
    platform_shutdown();
    log = read_text(dir / "log.txt");
  }
  EXPECT_EQ(logs[0], logs[1]);
}

}  // namespace

namespace {

// The order of choice: the setting, used exactly as given; then XDG_PICTURES_DIR with "/zolt"
// added; then "Pictures/zolt" under HOME. An empty setting or variable is passed over like a
// missing one.
TEST(Screenshot, FolderChoice) {
  struct Case {
    const char* setting;
    std::map<std::string, std::string> env;
    const char* want;  // null: none can be named
  } cases[] = {
      {"/tmp/shots", {{"HOME", "/home/u"}, {"XDG_PICTURES_DIR", "/p"}}, "/tmp/shots"},
      {nullptr, {{"HOME", "/home/u"}, {"XDG_PICTURES_DIR", "/p"}}, "/p/zolt"},
      {"", {{"HOME", "/home/u"}, {"XDG_PICTURES_DIR", ""}}, "/home/u/Pictures/zolt"},
      {nullptr, {}, nullptr},
  };
  for (const Case& c : cases) {
    fake_env = c.env;
    char out[256] = "";
    int r = screenshot_folder(c.setting, fake_lookup, out, sizeof out);
    if (c.want) {
      EXPECT_EQ(r, 0);
      EXPECT_STREQ(out, c.want);
    } else {
      EXPECT_EQ(r, -1);
    }
  }
}

TEST(Screenshot, NumberedScaledFiveBySixIntoANewFolder) {
  TempFolder dir;
  std::vector<uint8_t> pixels(64000), palette(768, 0);
  // Rows are 320 pixels long and 320 is not a multiple of 251, so neighbouring rows differ and a
  // wrong row shows up. The highest index is 250, whose red level is set below.
  for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>(i % 251);
  palette[3 * 250] = 63;
  std::string folder = dir / "a/b";
  char path[512];
  for (const char* want : {"a/b/zolt_0000.png", "a/b/zolt_0001.png", "a/b/zolt_0002.png"}) {
    ASSERT_EQ(screenshot_save(folder.c_str(), pixels.data(), palette.data(), path, sizeof path), 0);
    EXPECT_EQ(std::string(path), dir / want);
  }
  // Number 0002 still exists, so the next file must fill the gap and not continue after the
  // highest number.
  std::remove((dir / "a/b/zolt_0001.png").c_str());
  ASSERT_EQ(screenshot_save(folder.c_str(), pixels.data(), palette.data(), path, sizeof path), 0);
  EXPECT_EQ(std::string(path), dir / "a/b/zolt_0001.png");  // the first free number
  IndexedPng png;
  ASSERT_TRUE(read_png(path, png));
  ASSERT_EQ(png.width, 1600u);
  ASSERT_EQ(png.height, 1200u);
  // Points on both sides of a block edge and at the far corner: rows 5 and 6 come from source rows
  // 0 and 1, columns 4 and 5 from source columns 0 and 1, and (1599, 1199) from (319, 199).
  for (int y : {0, 5, 6, 1199}) {
    for (int x : {0, 4, 5, 1599}) {
      EXPECT_EQ(png.indices[static_cast<size_t>(y) * 1600 + x], pixels[(y / 6) * 320 + x / 5]);
    }
  }
  EXPECT_EQ(png.palette[250].red, 255);
}

}  // namespace
