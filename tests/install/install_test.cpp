// `make install` into a temporary prefix: the viewer installed there runs from an empty
// folder on the data installed beside it, frame for frame as in the run folder, and the
// desktop entry, MIME types, metainfo and icons are in place and pass their validators.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/png_read.h"

namespace fs = std::filesystem;

namespace {

struct Command {
  int status = -1;
  std::string output;
};

// Runs a shell command, standard error with standard output.
Command run(const std::string& command) {
  Command result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool have(const char* tool) {
  return run(std::string("command -v ") + tool).status == 0;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "zolt-install-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    const Command install = run("cmake --install '" ZOLT_BINARY_DIR "' --prefix '" + prefix() + "'");
    ASSERT_EQ(install.status, 0) << install.output;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static std::string prefix() { return (root_ / "prefix").string(); }
  static fs::path share() { return root_ / "prefix/share"; }

  // The first frames of a headless run of program in folder, as a frame log.
  static std::string frame_log(const std::string& program, const fs::path& folder) {
    const fs::path log = root_ / "frames.log";
    fs::remove(log);
    const Command viewer = run("cd '" + folder.string() + "' && env -u XDG_DATA_HOME HOME='" +
                           (root_ / "home").string() +
                           "' ZOLT_VIDEO=headless ZOLT_FPS=0 ZOLT_FRAMES=30 ZOLT_FRAMELOG='" +
                           log.string() + "' '" + program + "'");
    EXPECT_EQ(viewer.status, 0) << viewer.output;
    return read_text(log);
  }

  static fs::path root_;
};

fs::path Installed::root_;

TEST_F(Installed, ViewerRunsFromAnEmptyFolderOnItsInstalledData) {
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  const std::string installed = frame_log(prefix() + "/bin/zolt", empty);
  ASSERT_FALSE(installed.empty());
  EXPECT_EQ(installed.rfind("0 ", 0), 0u) << installed;
  // The demo found in the installed data plays as it does in the run folder.
  EXPECT_EQ(installed, frame_log(ZOLT_BINARY_DIR "/bin/zolt", ZOLT_RUN_DIR));
  EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(Installed, DesktopEntryMetainfoAndMimeTypesPassTheirValidators) {
  const fs::path desktop = share() / "applications/zolt.desktop";
  const fs::path metainfo = share() / "metainfo/io.github.zolt.Zolt.metainfo.xml";
  const fs::path mime = share() / "mime/packages/zolt.xml";
  for (const fs::path& file : {desktop, metainfo, mime}) ASSERT_TRUE(fs::exists(file)) << file;
  const std::string entry = read_text(desktop);
  for (const char* type : {"model/x-zolt-geo;", "model/x-zolt-gem;", "model/obj;", "model/stl;",
                           "model/gltf+json;", "model/gltf-binary;", "application/x-ply;"}) {
    EXPECT_NE(entry.find(type), std::string::npos) << type;
  }
  EXPECT_NE(read_text(metainfo).find("version=\"" ZOLT_VERSION "\""), std::string::npos);
  if (!have("desktop-file-validate") || !have("appstreamcli") || !have("update-mime-database")) {
    GTEST_SKIP() << "desktop-file-utils, appstream or shared-mime-info is not installed";
  }
  const Command entry_check = run("desktop-file-validate '" + desktop.string() + "'");
  EXPECT_EQ(entry_check.status, 0) << entry_check.output;
  const Command metainfo_check = run("appstreamcli validate --no-net '" + metainfo.string() + "'");
  EXPECT_EQ(metainfo_check.status, 0) << metainfo_check.output;
  const Command database = run("update-mime-database '" + (share() / "mime").string() + "'");
  EXPECT_EQ(database.status, 0) << database.output;
  for (const char* type : {"model/x-zolt-geo", "model/x-zolt-gem", "application/x-ply"}) {
    EXPECT_TRUE(fs::exists(share() / "mime" / (std::string(type) + ".xml"))) << type;
  }
}

TEST_F(Installed, IconsAreDrawnInBothSizes) {
  for (int size : {48, 128}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    IndexedPng icon;
    ASSERT_TRUE(read_png((share() / "icons/hicolor" / name / "apps/zolt.png").string(), icon))
        << name;
    EXPECT_EQ(icon.width, png_uint_32(size));
    EXPECT_EQ(icon.height, png_uint_32(size));
  }
}

}  // namespace
