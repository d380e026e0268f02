// Every tool's command line, the viewer's among them, as a user meets it: -h and --help
// describe each option and exit 0, --version prints the version, and a bad value is named
// with what it takes and exits 2.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tool_run.h"

namespace {

ToolRun run(const std::string& command) {
  return run_tool(command);
}

struct Tool {
  std::string name;
  std::vector<std::string> options;  // each must be in the help, with its description
  std::string bad;                   // arguments with a bad value
  std::string refusal;               // the one line they get
};

const Tool TOOLS[] = {
    {"zolt",
     {"--video",     "--scale",      "--filter",      "--fps",     "--fullscreen",    "--window",
      "--input",     "--no-mouse",   "-record",       "--frames",  "--threads",       "--no-demo",
      "--timedemo",  "--config",     "--screenshots", "--capture", "--capture-every", "--framelog",
      "--gif-scale", "--gif-aspect", "--up"},
     "--scale 9",
     "zolt: --scale: expected a whole number from 1 to 8, got \"9\"\n"},
    {"zolt-render",
     {"OBJECT", "OUT", "--yaw", "--pitch", "--distance", "--shading", "--frames", "--size",
      "--threads", "--up"},
     "a.geo b.png --size 0",
     "zolt-render: --size: expected a whole number from 1 to 4096, got \"0\"\n"},
    {"zolt-import",
     {"IN", "OUT", "--colour", "--up", "--flip", "--no-simplify"},
     "a.obj b.GEO --colour 0",
     "zolt-import: --colour: expected a GEO colour from 1 to 15, got \"0\"\n"},
    {"zolt-qav",
     {"list", "add", "remove", "replace", "extract"},
     "frobnicate a.qav",
     "zolt-qav: unknown command frobnicate (see zolt-qav --help)\n"},
    {"zolt-pcx",
     {"to-png", "from-png"},
     "to-png a.pcx",
     "zolt-pcx: OUT is required (see zolt-pcx to-png --help)\n"},
};

TEST(CommandLine, EveryToolHasHelpVersionAndNamesABadValue) {
  ScratchDir dir;
  for (const Tool& t : TOOLS) {
    SCOPED_TRACE(t.name);
    const ToolRun help = run(t.name + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage: " + t.name), std::string::npos) << help.out;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    for (const std::string& option : t.options) {
      // The option at the start of its entry, its description from column 26 on that line or
      // (after a long left part) the next.
      const std::string at_start = "\n  " + option;
      size_t at = help.out.find(at_start + " ");
      if (at == std::string::npos) at = help.out.find(at_start + "\n");
      ASSERT_NE(at, std::string::npos) << option;
      const size_t end = help.out.find('\n', at + 1);
      std::string line = help.out.substr(at + 1, end - at - 1);
      if (line.size() <= 26)
        line = help.out.substr(end + 1, help.out.find('\n', end + 1) - end - 1);
      EXPECT_GT(line.size(), 26u) << option;
      EXPECT_NE(line[26], ' ') << line;
    }
    EXPECT_EQ(run(t.name + " -h").out, help.out);
    const ToolRun version = run(t.name + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, t.name + " " ZOLT_VERSION "\n");
    const ToolRun bad = run(t.name + " " + t.bad);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, t.refusal);
    EXPECT_EQ(bad.out, "");
  }
}

}  // namespace
