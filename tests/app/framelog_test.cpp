// Scripted headless runs of the viewer compared line by line with expected frame logs:
// a change that moves one pixel shows up as a one-line difference.
//
// To accept new behaviour, run the test with ZOLT_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer_run.h"

namespace fs = std::filesystem;

namespace {

struct GoldenRun {
  const char* name;  // tests/data/app/NAME.input and NAME.log
  int frames;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class FrameLog : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(FrameLog, MatchesTheExpectedLog) {
  const GoldenRun& run = GetParam();
  const std::string data = std::string(ZOLT_TEST_DATA) + "/app/";
  const std::string dir = copy_run_dir(run.name);
  fs::remove(fs::path(dir) / "DEMO.REC");
  ViewerRun result =
      run_viewer(dir, {"ZOLT_INPUT=" + data + run.name + ".input",
                       "ZOLT_FRAMES=" + std::to_string(run.frames), "ZOLT_FRAMELOG=frames.log"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::string actual = read_file(dir + "/frames.log");
  fs::remove_all(dir);
  const std::string expected_path = data + run.name + ".log";
  if (std::getenv("ZOLT_UPDATE_GOLDEN")) {
    std::ofstream(expected_path, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << expected_path;
  }
  const std::vector<std::string> want = lines_of(read_file(expected_path));
  const std::vector<std::string> got = lines_of(actual);
  ASSERT_FALSE(want.empty()) << "no expected log " << expected_path;
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << run.name << ": first difference at line " << i + 1;
  }
  EXPECT_EQ(got.size(), want.size());
}

INSTANTIATE_TEST_SUITE_P(Viewer, FrameLog,
                         ::testing::Values(GoldenRun{"shading", 260}, GoldenRun{"open", 240},
                                           GoldenRun{"cockpit", 260}, GoldenRun{"about", 420}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
