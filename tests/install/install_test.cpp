// `make install` into a temporary prefix: the viewer installed there runs from an empty
// folder on the data installed beside it, frame for frame as in the run folder, and the
// desktop entry, MIME types, metainfo and icons are in place and pass their validators; the
// thumbnailer reads models with the reader installed beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/viewer_run.h"
#include "support/png_read.h"

namespace fs = std::filesystem;

namespace {

// `command -v` exits with 0 just when the shell can find the tool, without running it.
bool have(const char* tool) {
  return run_command(std::string("command -v ") + tool).exit_status == 0;
}

// One installation is made for the whole suite and shared through the static root_. Tests may add
// files under it, so none should count on finding the tree untouched by another.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the XXXXXX in place, hence a writable string instead of a literal.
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
    // Every run logs to the same path. Without this removal a viewer that wrote nothing could be
    // judged by the log of the run before.
    fs::remove(log);
    // HOME points inside the temporary tree and XDG_DATA_HOME is unset, so data in the user's own
    // home cannot affect the frames. `&&` keeps the viewer from starting in the wrong folder if cd
    // fails.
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

// The installed thumbnailer reads a model with the reader installed beside it (in
// libexec/zolt), not the build's.
TEST_F(Installed, ThumbnailerReadsModelsWithTheInstalledReader) {
  EXPECT_TRUE(fs::exists(root_ / "prefix/libexec/zolt/zolt-reader"));
  const fs::path model = root_ / "triangle.obj";
  run_command("printf 'v 0 0 0\\nv 1 0 0\\nv 0 1 0\\nf 1 2 3\\n' > '" + model.string() + "'");
  const ViewerRun thumbnail =
      run_command("env -u ZOLT_READER '" + prefix() + "/bin/zolt-render' --size 64 '" +
                  model.string() + "' '" + (root_ / "thumb.png").string() + "'");
  EXPECT_EQ(thumbnail.exit_status, 0) << thumbnail.output;
  EXPECT_TRUE(fs::exists(root_ / "thumb.png"));
}

TEST_F(Installed, ViewerRunsFromAnEmptyFolderOnItsInstalledData) {
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  const std::string installed = frame_log(prefix() + "/bin/zolt", empty);
  // Two empty logs would compare equal below, so an empty one must stop the test first.
  ASSERT_FALSE(installed.empty());
  // rfind with position 0 can match just at the start, which makes this a prefix test.
  EXPECT_EQ(installed.rfind("0 ", 0), 0u) << installed;
  // The demo found in the installed data plays as it does in the run folder.
  EXPECT_EQ(installed, frame_log(ZOLT_BINARY_DIR "/bin/zolt", ZOLT_RUN_DIR));
  // The viewer must not write into the folder it is started from.
  EXPECT_TRUE(fs::is_empty(empty));
}

TEST_F(Installed, DesktopEntryMetainfoAndMimeTypesPassTheirValidators) {
  const fs::path desktop = share() / "applications/zolt.desktop";
  const fs::path metainfo = share() / "metainfo/io.github.zolt.Zolt.metainfo.xml";
  const fs::path mime = share() / "mime/packages/zolt.xml";
  for (const fs::path& file : {desktop, metainfo, mime}) ASSERT_TRUE(fs::exists(file)) << file;
  const std::string entry = read_file(desktop.string());
  for (const char* type :
       {"model/x-zolt-geo;", "model/x-zolt-gem;", "model/obj;", "model/stl;", "model/gltf+json;",
        "model/gltf-binary;", "application/x-ply;", "model/vnd.collada+xml;", "model/x-fbx;",
        "model/x-off;", "model/x-directx;", "model/x3d+xml;"}) {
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
  for (const char* type : {"model/x-zolt-geo", "model/x-zolt-gem", "application/x-ply",
                           "model/vnd.collada+xml", "model/x-fbx", "model/x-off"}) {
    EXPECT_TRUE(fs::exists(share() / "mime" / (std::string(type) + ".xml"))) << type;
  }
}

// An install into a live system (no DESTDIR) brings the MIME and desktop databases up to
// date, so that the desktop tells each type ZOLT opens by its name and its first bytes,
// GEM files before Ruby's gems (tar archives that share the extension).
TEST_F(Installed, ALiveInstallUpdatesTheDatabasesAndTellsEachType) {
  EXPECT_TRUE(fs::exists(share() / "mime/mime.cache"));
  const std::string cache = read_file((share() / "applications/mimeinfo.cache").string());
  EXPECT_NE(cache.find("model/x-zolt-gem=zolt.desktop;"), std::string::npos) << cache;
  if (!have("xdg-mime") || !have("gio")) GTEST_SKIP() << "xdg-utils or gio is not installed";
  const fs::path samples = root_ / "samples";
  fs::create_directories(samples);
  fs::copy_file(fs::path(ZOLT_RUN_DIR) / "geo/DIE.GEO", samples / "die.geo");
  fs::copy_file(fs::path(ZOLT_RUN_DIR) / "gem/VASE.GEM", samples / "vase.gem");
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(samples / name, std::ios::binary) << bytes;
  };
  write("a.dae",
        "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/"
        "COLLADASchema\" version=\"1.4.1\"></COLLADA>\n");
  write("a.fbx", std::string("Kaydara FBX Binary  \0\x1a\0", 23));
  write("a.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  write("a.x", "xof 0302txt 0032\n");
  write("a.x3d", "<?xml version=\"1.0\"?>\n<X3D profile=\"Interchange\"></X3D>\n");
  write("a.ply", "ply\nformat ascii 1.0\n");
  ASSERT_EQ(run_command("cd '" + samples.string() + "' && tar cf ruby.gem a.off").exit_status, 0);
  const struct {
    const char* file;
    const char* type;
  } cases[] = {
      {"die.geo", "model/x-zolt-geo"},   {"vase.gem", "model/x-zolt-gem"},
      {"ruby.gem", "application/x-tar"}, {"a.dae", "model/vnd.collada+xml"},
      {"a.fbx", "model/x-fbx"},          {"a.off", "model/x-off"},
      {"a.x", "model/x-directx"},        {"a.x3d", "model/x3d+xml"},
      {"a.ply", "application/x-ply"},
  };
  for (const auto& c : cases) {
    const ViewerRun query =
        run_command("XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME='" + (root_ / "no-data").string() +
                    "' XDG_DATA_DIRS='" + share().string() +
                    ":/usr/share' xdg-mime query filetype '" + (samples / c.file).string() + "'");
    EXPECT_EQ(query.output, std::string(c.type) + "\n") << c.file;
  }
}

// A staging install (DESTDIR, as a package build makes) leaves the databases to the package
// system; make uninstall takes away what make install put in place, databases included.
TEST_F(Installed, AStagingInstallLeavesTheDatabasesAndUninstallTakesAllAway) {
  const fs::path stage = root_ / "stage";
  const ViewerRun staged = run_command("DESTDIR='" + stage.string() + "' cmake --install '" +
                                       ZOLT_BINARY_DIR "' --prefix /usr");
  ASSERT_EQ(staged.exit_status, 0) << staged.output;
  EXPECT_TRUE(fs::exists(stage / "usr/share/mime/packages/zolt.xml"));
  EXPECT_FALSE(fs::exists(stage / "usr/share/mime/mime.cache"));
  EXPECT_FALSE(fs::exists(stage / "usr/share/applications/mimeinfo.cache"));

  const fs::path own = root_ / "own";
  ASSERT_EQ(run_command("cmake --install '" ZOLT_BINARY_DIR "' --prefix '" + own.string() + "'")
                .exit_status,
            0);
  const ViewerRun uninstall =
      run_command("cmake -DMANIFEST='" ZOLT_BINARY_DIR "/install_manifest.txt' -P '" ZOLT_SOURCE_DIR
                  "/cmake/uninstall.cmake'");
  ASSERT_EQ(uninstall.exit_status, 0) << uninstall.output;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(own)) {
    if (!entry.is_directory()) left.push_back(entry.path().string());
  }
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_FALSE(fs::exists(own / "share/zolt"));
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
    // Size 48 gives the theme folder name 48x48.
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    IndexedPng icon;
    ASSERT_TRUE(read_png((share() / "icons/hicolor" / name / "apps/zolt.png").string(), icon))
        << name;
    // The cast keeps both sides unsigned, as libpng's image sizes are.
    EXPECT_EQ(icon.width, png_uint_32(size));
    EXPECT_EQ(icon.height, png_uint_32(size));
  }
}

}  // namespace
