// Data files are found as DOS found them, loose or in the archive of the current folder,
// and only then in the later data folders.
#include "app/data_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "desktop/data_path.h"
#include "gfx2d/archive.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(DataFile, CurrentFolderAndItsArchiveComeBeforeTheDataFolders) {
  ScratchDir scratch;
  setenv("XDG_DATA_HOME", (scratch.path / "xdg").c_str(), 1);
  data_path_set_installed((scratch.path / "installed").c_str());
  fs::create_directories(scratch.path / "xdg/zolt/geo");
  fs::create_directories(scratch.path / "installed");
  for (const char* name : {"xdg/zolt/pointer.pcx", "xdg/zolt/about.pcx", "about.pcx",
                           "installed/cockpit.pcc", "xdg/zolt/geo/TORUS10M.GEO"}) {
    write_file(name, "x");
  }
  testing::internal::CaptureStdout();  // creating an archive talks on the console
  ASSERT_EQ(archive_open("zolt.qav", "r+b"), 0);
  ASSERT_EQ(archive_add_member("POINTER.PCX", "x", 1), 0);
  testing::internal::GetCapturedStdout();
  struct Case {
    const char* name;
    std::string found;
  } cases[] = {
      {"pointer.pcx", "pointer.pcx"},  // a member of the current folder's archive
      {"about.pcx", "about.pcx"},      // loose in the current folder
      {"cockpit.pcc", (scratch.path / "installed/cockpit.pcc").string()},
      {"geo\\torus10m.GEO", (scratch.path / "xdg/zolt").string() + "/geo\\torus10m.GEO"},
      {"font6x7.pcx", "font6x7.pcx"},  // nowhere: its own name, for the message
  };
  for (const Case& c : cases) {
    char path[DATA_PATH_BYTES];
    EXPECT_EQ(data_file(c.name, path, sizeof path), c.found) << c.name;
  }
  archive_close();
  data_path_set_installed(nullptr);
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
