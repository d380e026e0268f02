// A click whose press and release both come between two frames reaches the viewer: a
// live left click of that kind stops the shipped demo at its frame (headless, scripted).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/viewer_run.h"

namespace fs = std::filesystem;

namespace {

// The demo state at the end of each frame log line ("... demo=N").
std::string demo_states(const std::string& log) {
  std::stringstream in(log);
  std::string states;
  for (std::string line; std::getline(in, line);) states += line.substr(line.rfind('=') + 1);
  return states;
}

TEST(ShortClick, ALeftClickWithinOneFrameStopsTheDemo) {
  const std::string dir = copy_run_dir("short_click");
  ASSERT_TRUE(fs::exists(fs::path(dir) / "DEMO.REC"));
  std::ofstream(dir + "/click.input")
      << "0 mouse 0 320 100\n5 mouse 1 320 100\n5 mouse 0 320 100\n";
  ViewerRun run = run_viewer(
      dir, {"ZOLT_INPUT=" + dir + "/click.input", "ZOLT_FRAMES=8", "ZOLT_FRAMELOG=frames.log"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(demo_states(read_file(dir + "/frames.log")), "22222000");  // playing, then off
  fs::remove_all(dir);
}

}  // namespace
