// load_object: the loader by extension, the palette, the status line, the message box, the
// view placement, and failures that leave no object behind.
#include "app/object_loading.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "app/view.h"
#include "gfx2d/archive.h"
#include "import/sanitizer.h"
#include "platform/headless/headless.h"
#include "ui/message_box.h"

namespace fs = std::filesystem;

namespace {

// The viewer's globals are the shared state here: the archive, font and back buffer are set up
// once for the suite, while SetUp renews the headless platform, the picture, the folder and
// view_state before each test. The object that is showing is not reset, so a test about what a
// failed load does to it first loads TRI.GEO itself.
class LoadObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(archive_open((std::string(ZOLT_RUN_DIR) + "/zolt.qav").c_str(), "rb"), 0);
    ASSERT_EQ(font_load(ui_font, "font6x7.pcx"), 0);
    ASSERT_EQ(bitmap_alloc(back_buffer, 320, 200, 8, nullptr), 0);
    scene.target = &back_buffer;
    render_set_viewport(scene, 320, 200);
    message_box_setup(&back_buffer, &ui_font);
  }
  void SetUp() override {
    headless_reset();
    bitmap_clear(back_buffer);
    dir_ = fs::temp_directory_path() / ("zolt_load_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    view_state = ViewState{};
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is written out
    // before the path is returned.
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  // True when the message box drew something on its three rows.
  static bool message_shown() {
    // Looks at the top 28 rows, 320 * 28 = 8,960 one-byte pixels, and takes any nonzero one for
    // the box. The buffer must therefore be cleared before the load under test.
    for (int i = 0; i < 320 * 28; ++i) {
      if (back_buffer.pixels[i] != 0) return true;
    }
    return false;
  }
  fs::path dir_;
};

// After the signature come the vertex count, that many x y z triples, and a polygon that starts
// with its corner count and its vertex indices from 0: here 3 corners, 0 1 2.
constexpr char TRIANGLE_GEO[] = "3DG1 3  0 0 0  1 0 0  0 1 0  3 0 1 2 5  0";
// A quad whose fourth corner leaves the plane of the first three: split into two triangles.
constexpr char BENT_QUAD_GEO[] = "3DG1 4  0 0 0  1 0 0  1 1 0  0 1 1  4 0 1 2 3 6  0";

TEST_F(LoadObjectTest, LoadsAndPlacesTheObject) {
  view_state.control_mode = MODE_FLYING_SKATE;
  view_state.yaw = 30;
  view_state.yaw_rate = 2;
  ASSERT_EQ(load_object(write("TRI.GEO", TRIANGLE_GEO).c_str()), 0);
  EXPECT_EQ(scene.object_count, 1);
  EXPECT_EQ(view_state.cam_x, 0);
  EXPECT_EQ(view_state.cam_z, 2000) << "the larger of the x and y sizes";
  // The sizes of 1, 1 and 0 in the file have become 2000, 2000 and 0, which gives 4000 / 200 = 20.
  EXPECT_EQ(view_state.speed_unit, (2000 + 2000 + 0) / 200);
  EXPECT_EQ(view_state.yaw, 0.0f) << "outside See Object the view is reset";
  EXPECT_EQ(view_state.yaw_rate, 0.0f);
  EXPECT_EQ(0, std::memcmp(headless_palette(), UI_PALETTE, sizeof UI_PALETTE));
  EXPECT_STREQ(status_text, "");
  EXPECT_EQ(status_duration, 100u);
  EXPECT_FALSE(message_shown());
}

TEST_F(LoadObjectTest, SeeObjectKeepsTurningAndShadingIsApplied) {
  view_state.yaw_rate = 2;
  view_state.shading_mode = 2;
  ASSERT_EQ(load_object(write("TRI.GEO", TRIANGLE_GEO).c_str()), 0);
  EXPECT_EQ(view_state.yaw_rate, 2.0f);
  EXPECT_EQ(current_object.polygons[0].flags & POLY_SHADING_MASK, POLY_PHONG);
  EXPECT_EQ(current_object.shading, POLY_PHONG);
}

TEST_F(LoadObjectTest, SplitsAreReportedForFiveSeconds) {
  ASSERT_EQ(load_object(write("BENT.GEO", BENT_QUAD_GEO).c_str()), 0);
  EXPECT_STREQ(status_text, "1 bad polygons were split !");
  // The duration counts hundredths of a second: 500 is five seconds, against 100 for a load with
  // nothing to report.
  EXPECT_EQ(status_duration, 500u);
}

TEST_F(LoadObjectTest, FailuresShowTheMessageBoxAndLeaveNoObject) {
  // Apart from the missing file: a wrong signature, a polygon of ten corners, and vertex index 7
  // where only 0 to 2 exist.
  struct Case {
    const char* name;
    const char* text;  // null: the file does not exist
  } cases[] = {
      {"MISSING.GEO", nullptr},
      {"WRONG.GEO", "3DG2 3 0 0 0"},
      {"HUGE.GEO", "3DG1 3 0 0 0 1 0 0 0 1 0 10 0 1 2 0 1 2 0 1 2 0 5 0"},
      {"DAMAGED.GEO", "3DG1 3 0 0 0 1 0 0 0 1 0 3 0 1 7 5 0"},
      {"lower.geo", TRIANGLE_GEO},  // the extension test is case-sensitive: read as GEM
  };
  // Gives the first case an object to lose. A failure here empties the scene, unlike a failed
  // import further down.
  ASSERT_EQ(load_object(write("TRI.GEO", TRIANGLE_GEO).c_str()), 0);
  for (const Case& c : cases) {
    bitmap_clear(back_buffer);
    const std::string path = c.text ? write(c.name, c.text) : (dir_ / c.name).string();
    EXPECT_EQ(load_object(path.c_str()), 1) << c.name;
    EXPECT_TRUE(message_shown()) << c.name;
    EXPECT_EQ(scene.object_count, 0) << c.name;
    EXPECT_EQ(current_object.vertex_capacity, 0) << c.name;
    EXPECT_EQ(headless_palette()[0], 0) << "palette entry 0 is black again";
  }
  EXPECT_EQ(load_object(""), -1);
}

// Models of other formats go through the import module: the GEO palette, no split, and a file
// that cannot be read leaves the object that was showing.
constexpr char SQUARE_OBJ[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";

TEST_F(LoadObjectTest, ModelsOfOtherFormatsAreImported) {
  view_state.control_mode = MODE_FLYING_SKATE;
  ASSERT_EQ(load_object(write("square.obj", SQUARE_OBJ).c_str()), 0);
  EXPECT_EQ(scene.object_count, 1);
  // The square stays one polygon of four corners, and its object pointer must lead to the global
  // that is shown.
  EXPECT_EQ(current_object.polygon_count, 1);
  EXPECT_EQ(current_object.polygons[0].object, &current_object);
  EXPECT_EQ(current_object.vertex_count, 4 + 2) << "and the two frame vertices";
  EXPECT_EQ(view_state.cam_z, std::max(current_object.bbox_size[0], current_object.bbox_size[1]));
  const uint8_t ramp8_level0[3] = {30, 30, 30};  // the GEO palette's entry 128
  EXPECT_EQ(0, std::memcmp(headless_palette() + 128 * 3, ramp8_level0, 3));
  EXPECT_EQ(0, std::memcmp(headless_palette(), UI_PALETTE, sizeof UI_PALETTE));
  EXPECT_STREQ(status_text, "");
  EXPECT_FALSE(message_shown());
}

TEST_F(LoadObjectTest, AModelThatCannotBeReadLeavesThePreviousObject) {
  ASSERT_EQ(load_object(write("TRI.GEO", TRIANGLE_GEO).c_str()), 0);
  for (const char* name : {"broken.obj", "missing.ply", "empty.stl"}) {
    bitmap_clear(back_buffer);
    // missing.ply is never written, so its path leads nowhere; broken.obj has a face that uses
    // vertices 2 and 3 when only one exists.
    std::string path = (dir_ / name).string();
    if (std::strcmp(name, "broken.obj") == 0) path = write(name, "v 0 0 0\nf 1 2 3\n");
    if (std::strcmp(name, "empty.stl") == 0) path = write(name, "");
    EXPECT_EQ(load_object(path.c_str()), 1) << name;
    EXPECT_TRUE(message_shown()) << name;
    EXPECT_EQ(scene.object_count, 1) << name;
    EXPECT_EQ(current_object.vertex_count, 3) << name << ": the triangle is still there";
    EXPECT_EQ(headless_palette()[0], 0) << "palette entry 0 is black again";
  }
}

// A reader that crashes, runs past its time or out of memory ends in its message box naming the
// file and the reason; the previous object stays, and no reader is left behind.
TEST_F(LoadObjectTest, AReaderPastItsLimitsLeavesThePreviousObject) {
  ASSERT_EQ(load_object(write("TRI.GEO", TRIANGLE_GEO).c_str()), 0);
  // ZOLT_READER must be set when the test starts, since a std::string cannot be made from a null
  // pointer.
  const std::string before = std::getenv("ZOLT_READER");
  setenv("ZOLT_READER", FAKE_READER, 1);
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {{"crash.obj", "the reader crashed"},
               {"hog.obj", "the reader ran out of memory (2 GiB)"}};
  for (const Case& c : cases) {
    if (ZOLT_TSAN && std::strcmp(c.file, "hog.obj") == 0) continue;
    const std::string path = write(c.file, "v 0 0 0\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_object(path.c_str()), 1) << c.file;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(message_shown()) << c.file;
    EXPECT_NE(said.find(std::string("\"") + c.file + "\": " + c.reason), std::string::npos) << said;
    EXPECT_EQ(current_object.vertex_count, 3) << c.file << ": the triangle is still there";
    // With WNOHANG, waitpid returns a process id only for a child that has ended and was not yet
    // collected; 0 or -1 means there is none.
    EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) <= 0) << "no reader left unreaped";
  }
  // The environment belongs to the whole process, and later tests import models too. The checks
  // since the change are EXPECTs, which do not leave the test, so this line is reached even when
  // one fails.
  setenv("ZOLT_READER", before.c_str(), 1);
}

// The 301 * 301 vertices exceed the 65,535 checked at the end, so the import has to simplify; 300
// * 300 * 2 gives the 180,000 in the message.
TEST_F(LoadObjectTest, ASimplifiedModelSaysSoOnTheStatusLine) {
  // A grid of 300 x 300 squares, each cut into two triangles: 90,601 vertices.
  std::ofstream grid(dir_ / "grid.obj");
  for (int y = 0; y <= 300; ++y)
    for (int x = 0; x <= 300; ++x) grid << "v " << x << " " << y << " " << (x * y % 7) << "\n";
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) {
      // OBJ counts vertices from 1 and a row has 301 of them: the first square has a = 1, b = 2, c
      // = 303 and d = 302.
      const int a = y * 301 + x + 1, b = a + 1, c = a + 302, d = a + 301;
      grid << "f " << a << " " << b << " " << c << "\nf " << a << " " << c << " " << d << "\n";
    }
  }
  grid.close();
  ASSERT_EQ(load_object((dir_ / "grid.obj").c_str()), 0);
  EXPECT_EQ(std::string(status_text).rfind("Simplified from 180,000 to ", 0), 0u) << status_text;
  EXPECT_EQ(status_duration, 500u);
  EXPECT_LE(current_object.vertex_count, 65535);
}

}  // namespace
