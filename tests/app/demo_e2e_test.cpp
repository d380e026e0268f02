// Demo recording and playback through the real viewer binary: the "-record" switch, a
// live click, Escape and the recording's own Quit, and running without a mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer_run.h"

namespace fs = std::filesystem;

namespace {

// The -1 defaults stay when a log line lacks the field, so a missing state can never pass for
// state 0, 1 or 2 in the tests below.
struct LogLine {
  int frame = -1;
  std::string picture_crc;
  int demo = -1;
  int menu = -1;
};

// The frame log's lines with the demo and menu states of each frame.
std::vector<LogLine> read_log(const std::string& path) {
  std::vector<LogLine> lines;
  std::stringstream in(read_file(path));
  for (std::string text; std::getline(in, text);) {
    LogLine line;
    std::stringstream fields(text);
    std::string palette_crc;
    // The first three fields are read by position; the palette checksum is read only to step over
    // it.
    fields >> line.frame >> line.picture_crc >> palette_crc;
    for (std::string field; fields >> field;) {
      // The remaining fields are matched by name, so their order is free and unknown ones are
      // skipped. The test rfind(prefix, 0) == 0 means "starts with", and both prefixes are five
      // characters long: "demo=2" leaves "2" for stoi.
      if (field.rfind("demo=", 0) == 0) line.demo = std::stoi(field.substr(5));
      if (field.rfind("menu=", 0) == 0) line.menu = std::stoi(field.substr(5));
    }
    lines.push_back(line);
  }
  return lines;
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = copy_run_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    shipped_demo_ = read_file(dir_ + "/DEMO.REC");
    // The tests subtract these 16 bytes from the unsigned size to count the recorded frames, so a
    // missing or bare file must stop the test here.
    ASSERT_GT(shipped_demo_.size(), 16u);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Runs the viewer in the test's folder. A non-empty input becomes script.input and is passed on
  // through ZOLT_INPUT; env is a copy, so the additions do not reach the caller.
  ViewerRun run(std::vector<std::string> env, const std::string& args = "",
                const std::string& input = "") {
    if (!input.empty()) {
      std::ofstream(dir_ + "/script.input") << input;
      env.push_back("ZOLT_INPUT=" + dir_ + "/script.input");
    }
    // The name is relative and log() looks for it under dir_, so this relies on the viewer running
    // in dir_. Each run of a test uses the same file: read log() before starting the next run.
    env.push_back("ZOLT_FRAMELOG=frames.log");
    return run_viewer(dir_, env, args);
  }
  std::vector<LogLine> log() { return read_log(dir_ + "/frames.log"); }
  std::string dir_, shipped_demo_;
};

TEST_F(DemoTest, StartsPlayingTheShippedDemo) {
  ASSERT_EQ(run({"ZOLT_FRAMES=20"}).exit_status, 0);
  const std::vector<LogLine> frames = log();
  ASSERT_EQ(frames.size(), 20u);
  for (const LogLine& line : frames) EXPECT_EQ(line.demo, 2) << "frame " << line.frame;
}

TEST_F(DemoTest, RecordSwitchOnlyAsFirstArgumentInLowerCaseAndWithAMouse) {
  struct Case {
    const char* args;
    const char* mouse;
    bool records;
    int status;  // other spellings and places are unknown options now
  } cases[] = {
      {"-record", "1", true, 0},
      {"-RECORD", "1", false, 2},
      {"--no-demo -record", "1", false, 2},
      {"-record", "0", false, 0},
  };
  for (const Case& c : cases) {
    // The recording case overwrites DEMO.REC, so every case starts from the shipped bytes again.
    // The old log goes too, or the refused cases would find the frames of an earlier run.
    std::ofstream(dir_ + "/DEMO.REC", std::ios::binary) << shipped_demo_;
    fs::remove(dir_ + "/frames.log");
    ViewerRun result = run({"ZOLT_FRAMES=7", std::string("ZOLT_MOUSE=") + c.mouse}, c.args);
    ASSERT_EQ(result.exit_status, c.status) << c.args << ": " << result.output;
    const std::string saved = read_file(dir_ + "/DEMO.REC");
    // A recording takes 16 bytes plus 5 for each pass, so eight passes make 56 bytes. Demo state 0
    // in the first frame shows that the shipped demo did not play meanwhile.
    if (c.records) {
      // Seven frames, and the eighth pass, which reads the pointer before it takes Escape.
      EXPECT_EQ(saved.size(), 16u + 5u * 8u) << c.args;
      EXPECT_EQ(log().front().demo, 0) << c.args;
    } else if (c.status == 0) {
      EXPECT_EQ(saved, shipped_demo_) << c.args << " must leave DEMO.REC alone";
      EXPECT_EQ(log().front().demo, 2) << c.args << " plays the demo";
    } else {
      EXPECT_EQ(saved, shipped_demo_) << c.args;
      EXPECT_NE(result.output.find("unknown option"), std::string::npos) << result.output;
      EXPECT_TRUE(log().empty()) << c.args << " stops before any frame";
    }
  }
}

TEST_F(DemoTest, LiveClickStopsTheDemoAndEscapeEndsIt) {
  // Each script line starts with the frame at which it takes effect: the button goes down at frame
  // 30 and up at 31, and Escape (key 27) comes at 60. Frames 0 to 59 are logged, which makes 60
  // lines, and frame 30 is the first one without the demo.
  ASSERT_EQ(run({"ZOLT_FRAMES=200"}, "",
                "0 mouse 0 320 100\n30 mouse 1 320 100\n"
                "31 mouse 0 320 100\n60 key 27\n")
                .exit_status,
            0);
  const std::vector<LogLine> frames = log();
  ASSERT_EQ(frames.size(), 60u) << "Escape at frame 60 ends the run";
  EXPECT_EQ(frames[29].demo, 2);
  EXPECT_EQ(frames[30].demo, 0) << "the click takes over";
  EXPECT_EQ(frames[59].demo, 0);
}

TEST_F(DemoTest, EscapeDuringADemoEndsTheProgram) {
  // ZOLT_FRAMES is far above 25, so only Escape can have ended the run. Frames 0 to 24 are logged.
  ASSERT_EQ(run({"ZOLT_FRAMES=200"}, "", "25 key 27\n").exit_status, 0);
  EXPECT_EQ(log().size(), 25u);
}

TEST_F(DemoTest, WithoutAMouseTheDemoRunsOnAndShowsWhy) {
  ASSERT_EQ(run({"ZOLT_FRAMES=40", "ZOLT_MOUSE=0"}, "", "10 mouse 1 320 100\n").exit_status, 0);
  const std::vector<LogLine> without = log();
  for (const LogLine& line : without) EXPECT_EQ(line.demo, 2) << "no click can stop it";
  ASSERT_EQ(run({"ZOLT_FRAMES=40"}).exit_status, 0);
  // Only the first frames are compared. They come before the scripted click at frame 10, so the
  // difference is due to the mouse setting and not to the input.
  const std::vector<LogLine> with = log();
  EXPECT_NE(without[0].picture_crc, with[0].picture_crc) << "the status line tells why";
}

TEST_F(DemoTest, TheRecordingsOwnQuitRestartsTheDemo) {
  // The size gives the number of frames: 16 fixed bytes and 5 for each frame, so a file of 1516
  // bytes would hold 300. The run goes 60 frames past that, which lets the recorded Quit happen
  // and leaves time to see what follows.
  const int frames_recorded = static_cast<int>((shipped_demo_.size() - 16) / 5);
  ASSERT_EQ(run({"ZOLT_FRAMES=" + std::to_string(frames_recorded + 60)}).exit_status, 0);
  const std::vector<LogLine> frames = log();
  ASSERT_EQ(frames.size(), static_cast<size_t>(frames_recorded + 60)) << "Quit did not end it";
  int restarts = 0;
  // State 1 marks a restart. Exactly one line may carry it: none would mean that the demo never
  // began again, more that it restarted repeatedly.
  for (const LogLine& line : frames) restarts += line.demo == 1;
  EXPECT_EQ(restarts, 1);
}

}  // namespace
