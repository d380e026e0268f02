// The real viewer binary, run headless: start-up, frames, endings and console text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "viewer_run.h"

namespace fs = std::filesystem;

namespace {

constexpr char CONSOLE_TAIL[] =
    "Try -record to record a ZOLT session.\n"
    "Documentation, keys and bug reports: see README.md in the ZOLT sources.\n"
    "\nciaox\n";

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int count_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(Viewer, HelpAndVersionExitAtOnce) {
  ViewerRun help = run_viewer(ZOLT_RUN_DIR, {}, "--help");
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.output.find("Usage: zolt [-record]"), std::string::npos);
  EXPECT_NE(help.output.find("ZOLT_FRAMELOG"), std::string::npos);
  ViewerRun version = run_viewer(ZOLT_RUN_DIR, {}, "--version");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.output, "zolt " ZOLT_VERSION "\n");
}

TEST(Viewer, RunsFramesAndEndsWithTheConsoleText) {
  const std::string dir = copy_run_dir("frames");
  fs::remove(fs::path(dir) / "DEMO.REC");  // no demo: the default object alone
  ViewerRun run = run_viewer(dir, {"ZOLT_FRAMES=12", "ZOLT_FRAMELOG=frames.log"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(ends_with(
      run.output,
      std::string("\nZOLT " ZOLT_VERSION " - real-time 3D object viewer\n") + CONSOLE_TAIL))
      << run.output;
  const std::string log = read_file(dir + "/frames.log");
  EXPECT_EQ(count_lines(log), 12);
  EXPECT_NE(log.find("\n11 "), std::string::npos);
  fs::remove_all(dir);
}

TEST(Viewer, RunsAreRepeatable) {
  const std::string dir = copy_run_dir("repeat");
  const std::vector<std::string> env = {"ZOLT_FRAMES=40", "ZOLT_FRAMELOG=a.log"};
  run_viewer(dir, env);
  run_viewer(dir, {"ZOLT_FRAMES=40", "ZOLT_FRAMELOG=b.log"});
  EXPECT_EQ(read_file(dir + "/a.log"), read_file(dir + "/b.log"));
  EXPECT_FALSE(read_file(dir + "/a.log").empty());
  fs::remove_all(dir);
}

TEST(Viewer, InvalidEnvironmentGetsOneLine) {
  ViewerRun run = run_viewer(ZOLT_RUN_DIR, {"ZOLT_SCALE=huge"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(count_lines(run.output), 1) << run.output;
  EXPECT_NE(run.output.find("ZOLT_SCALE"), std::string::npos);
}

TEST(Viewer, StartUpFailuresStopWithTheirMessage) {
  struct Case {
    const char* what;
    const char* remove;  // the data that goes missing
    const char* message;
  };
  const Case cases[] = {
      {"archive", "zolt.qav", "ERROR OPENING DATA FILE \"ZOLT.QAV\" !!!\n"},
      {"geo", "geo", "ERROR CANNOT FIND .GEO OBJECTS INTO \"GEO\" DIRECTORY !!\n"},
      {"gem", "gem", "ERROR CANNOT FIND .GEM OBJECTS INTO \"GEM\" DIRECTORY !!\n"},
  };
  for (const Case& c : cases) {
    const std::string dir = copy_run_dir(c.what);
    fs::remove_all(fs::path(dir) / c.remove);
    if (std::string(c.remove) != "zolt.qav") fs::create_directory(fs::path(dir) / c.remove);
    ViewerRun run = run_viewer(dir, {"ZOLT_FRAMES=3"});
    EXPECT_EQ(run.exit_status, 0) << c.what;
    EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << c.what << ":\n" << run.output;
    EXPECT_TRUE(ends_with(run.output, CONSOLE_TAIL)) << c.what;
    fs::remove_all(dir);
  }
}

}  // namespace
