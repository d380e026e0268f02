// The shipped demo, replayed headless by the viewer itself, logs the same frames with one
// thread and with eight: its Cockpit flight crosses the near plane low over the valley.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/viewer_run.h"

namespace {

TEST(DemoThreads, TheShippedDemoLogsTheSameFramesWithOneAndEightThreads) {
  const std::string dir = copy_run_dir("demo_threads");
  ASSERT_TRUE(std::filesystem::exists(dir + "/DEMO.REC"));
  std::string logs[2];
  const char* threads[2] = {"1", "8"};
  for (int i = 0; i < 2; ++i) {
    const std::string log = std::string("frames_") + threads[i] + ".log";
    const ViewerRun run = run_viewer(dir, {std::string("ZOLT_THREADS=") + threads[i],
                                           "ZOLT_FRAMES=6000", "ZOLT_FRAMELOG=" + log});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    logs[i] = read_file(dir + "/" + log);
  }
  std::filesystem::remove_all(dir);
  EXPECT_GT(logs[0].size(), 6000u * 40);
  EXPECT_TRUE(logs[0] == logs[1]);
}

}  // namespace
