// Every input the fuzz targets ever tripped over, replayed through the same reader call
// and the same checks: tests/data/fuzz/<target>/ holds them, one folder per reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../fuzz/replay.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* folder;
  ReplayFunction replay;
};

// The object inputs are drawn too, as the frame targets draw them.
const Target TARGETS[] = {
    {"geo", replay_geo_frames},  {"gem", replay_gem_frames},    {"pcx", replay_pcx},
    {"archive", replay_archive}, {"demo_rec", replay_demo_rec},
};

TEST(FuzzRegression, EveryFoundInputIsHandled) {
  const fs::path root = fs::path(ZOLT_TEST_DATA) / "fuzz";
  int replayed = 0;
  for (const Target& target : TARGETS) {
    const fs::path folder = root / target.folder;
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      // An empty folder to work in: archive members are looked up as loose files first.
      ScratchDir scratch;
      const std::string path = fs::absolute(entry.path()).string();
      const char* fault = target.replay(path.c_str());
      EXPECT_EQ(std::string(fault ? fault : ""), "")
          << target.folder << "/" << entry.path().filename().string();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
