// `make install` into a temporary prefix: the viewer installed there runs from an empty
// folder on the data installed beside it, frame for frame as in the run folder, and the
// desktop entry, MIME types, metainfo and icons are in place and pass their validators.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/viewer_run.h"
#include "support/png_read.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) {
  return run_command(std::string("command -v ") + tool).exit_status == 0;
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "zolt-install-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    const ViewerRun install =
        run_command("cmake --install '" ZOLT_BINARY_DIR "' --prefix '" + prefix() + "'");
    ASSERT_EQ(install.exit_status, 0) << install.output;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static std::string prefix() { return (root_ / "prefix").string(); }
  static fs::path share() { return root_ / "prefix/share"; }

  // The first frames of a headless run of program in folder, as a frame log.
  static std::string frame_log(const std::string& program, const fs::path& folder) {
    const fs::path log = root_ / "frames.log";
    fs::remove(log);
    const ViewerRun viewer = run_command(
        "cd '" + folder.string() + "' && env -u XDG_DATA_HOME HOME='" + (root_ / "home").string() +
        "' ZOLT_VIDEO=headless ZOLT_FPS=0 ZOLT_FRAMES=30 ZOLT_FRAMELOG='" + log.string() + "' '" +
        program + "'");
    EXPECT_EQ(viewer.exit_status, 0) << viewer.output;
    return read_file(log.string());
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
  const std::string entry = read_file(desktop.string());
  for (const char* type : {"model/x-zolt-geo;", "model/x-zolt-gem;", "model/obj;", "model/stl;",
                           "model/gltf+json;", "model/gltf-binary;", "application/x-ply;"}) {
    EXPECT_NE(entry.find(type), std::string::npos) << type;
  }
  EXPECT_NE(read_file(metainfo.string()).find("version=\"" ZOLT_VERSION "\""), std::string::npos);
  if (!have("desktop-file-validate") || !have("appstreamcli") || !have("update-mime-database")) {
    GTEST_SKIP() << "desktop-file-utils, appstream or shared-mime-info is not installed";
  }
  const ViewerRun entry_check = run_command("desktop-file-validate '" + desktop.string() + "'");
  EXPECT_EQ(entry_check.exit_status, 0) << entry_check.output;
  const ViewerRun metainfo_check =
      run_command("appstreamcli validate --no-net '" + metainfo.string() + "'");
  EXPECT_EQ(metainfo_check.exit_status, 0) << metainfo_check.output;
  const ViewerRun database =
      run_command("update-mime-database '" + (share() / "mime").string() + "'");
  EXPECT_EQ(database.exit_status, 0) << database.output;
  for (const char* type : {"model/x-zolt-geo", "model/x-zolt-gem", "application/x-ply"}) {
    EXPECT_TRUE(fs::exists(share() / "mime" / (std::string(type) + ".xml"))) << type;
  }
}

// Every program has its manual page, which man reads without a warning, and the installed
// viewer's closing text points to its own instead of to the sources.
TEST_F(Installed, ManualPagesAreThereAndTheViewerPointsToIt) {
  const fs::path man = share() / "man";
  const std::string pages[] = {"man6/zolt.6", "man1/zolt-render.1", "man1/zolt-import.1",
                               "man1/zolt-qav.1", "man1/zolt-pcx.1"};
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(fs::exists(man / page));
    if (!have("man")) continue;
    const ViewerRun check =
        run_command("man --warnings -E UTF-8 -l '" + (man / page).string() + "' 2>&1 >/dev/null");
    EXPECT_EQ(check.exit_status, 0);
    EXPECT_EQ(check.output, "");
  }
  const ViewerRun viewer =
      run_command("cd '" + root_.string() + "' && ZOLT_VIDEO=headless ZOLT_FRAMES=1 ZOLT_DEMO=0 '" +
                  prefix() + "/bin/zolt'");
  EXPECT_EQ(viewer.exit_status, 0) << viewer.output;
  EXPECT_NE(viewer.output.find("see zolt(6) (man zolt)."), std::string::npos) << viewer.output;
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
