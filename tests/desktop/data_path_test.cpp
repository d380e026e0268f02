// The data search path over temporary folders: which folders count, the order a data file
// is found in, and the user's folder made on demand.
#include "desktop/data_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class DataPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (root() / "xdg").c_str(), 1);
    setenv("HOME", (root() / "home").c_str(), 1);
    data_path_set_installed((root() / "installed").c_str());
  }
  void TearDown() override {
    data_path_set_installed(nullptr);
    unsetenv("XDG_DATA_HOME");
    if (home_) {
      setenv("HOME", home_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  const fs::path& root() const { return scratch_.path; }
  static std::vector<std::string> folders() {
    DataPath path;
    data_path_folders(path);
    return {path.folders, path.folders + path.count};
  }
  // The folders as the test names them ("." for the current one).
  std::vector<std::string> folders_relative() const {
    std::vector<std::string> out;
    for (const std::string& f : folders()) {
      out.push_back(f == "." ? f : fs::relative(f, root()).string());
    }
    return out;
  }

  std::unique_ptr<std::string> home_ =
      std::getenv("HOME") ? std::make_unique<std::string>(std::getenv("HOME")) : nullptr;
  ScratchDir scratch_;  // also the current folder
};

TEST_F(DataPathTest, FoldersThatExistInOrderEachOnce) {
  EXPECT_EQ(folders_relative(), (std::vector<std::string>{"."}));
  fs::create_directories(root() / "installed");
  fs::create_directories(root() / "xdg/zolt");
  EXPECT_EQ(folders_relative(), (std::vector<std::string>{".", "xdg/zolt", "installed"}));
  // A relative XDG_DATA_HOME is ignored in favour of ~/.local/share.
  setenv("XDG_DATA_HOME", "xdg", 1);
  fs::create_directories(root() / "home/.local/share/zolt");
  EXPECT_EQ(folders_relative(),
            (std::vector<std::string>{".", "home/.local/share/zolt", "installed"}));
  // The same folder by another path is listed once, where it comes first.
  setenv("XDG_DATA_HOME", (root() / "xdg").c_str(), 1);
  fs::current_path(root() / "xdg/zolt");
  data_path_set_installed("../../installed/../xdg/zolt");
  EXPECT_EQ(folders(), (std::vector<std::string>{"."}));
  fs::current_path(root());
}

TEST_F(DataPathTest, FindsADataFileInTheFirstLaterFolderThatHasIt) {
  fs::create_directories(root() / "installed/geo");
  fs::create_directories(root() / "xdg/zolt/geo");
  write_file((root() / "installed/geo/TORUS10M.GEO").string(), "3DG1");
  write_file((root() / "installed/DEMO.REC").string(), "MREC");
  write_file((root() / "xdg/zolt/DEMO.REC").string(), "MREC");
  write_file("zolt.qav", "");
  struct Case {
    const char* name;
    const char* found;  // relative to the scratch folder; null: not found
  } cases[] = {
      {"geo\\torus10m.GEO", "installed/geo\\torus10m.GEO"},  // DOS names, any case
      {"DEMO.REC", "xdg/zolt/DEMO.REC"},
      {"zolt.qav", nullptr},  // the current folder is the caller's to look in
      {"missing.pcx", nullptr},
      {"/etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    char path[DATA_PATH_BYTES] = "";
    EXPECT_EQ(data_path_find(c.name, path, sizeof path), c.found ? 0 : -1) << c.name;
    if (c.found) {
      EXPECT_EQ(path, (root() / c.found).string()) << c.name;
    }
  }
  char small[8];
  EXPECT_EQ(data_path_find("DEMO.REC", small, sizeof small), -1);
}

TEST_F(DataPathTest, UserFolderIsMadeWhenMissing) {
  char path[DATA_PATH_BYTES];
  ASSERT_EQ(data_path_user_folder(path, sizeof path), 0);
  EXPECT_EQ(path, (root() / "xdg/zolt").string());
  EXPECT_TRUE(fs::is_directory(root() / "xdg/zolt"));
  EXPECT_EQ(data_path_user_folder(path, sizeof path), 0);  // and found when there

  setenv("XDG_DATA_HOME", (root() / "blocked").c_str(), 1);
  write_file((root() / "blocked").string(), "a file where the folder should be");
  errno = 0;
  EXPECT_EQ(data_path_user_folder(path, sizeof path), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(path, (root() / "blocked/zolt").string());  // named for the message
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(data_path_user_folder(path, sizeof path), -1);
  EXPECT_STREQ(path, "");
}

}  // namespace
