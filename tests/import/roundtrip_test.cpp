// zolt-import writes the very object the viewer makes of a model: the file it writes loads
// into an Object3D identical to the import's own, with no polygon split, and its front faces
// are front faces in both formats.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "import/import.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "support/scratch_dir.h"

namespace {

// The trailing slash lets a model's bare file name be appended directly.
const std::string DATA = ZOLT_TEST_DATA "/import/";

// The arguments pass through the shell unquoted, so a space in a path would split it in two. Both
// output files land in the current directory and are overwritten by the next call, so read
// import.err before running the tool again. A shell that cannot start or does not exit normally
// gives -1, which no expected status equals.
int run_import(const std::string& args) {
  const std::string command =
      std::string(ZOLT_BINARY_DIR) + "/bin/zolt-import " + args + " >import.out 2>import.err";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Compares bytes, not values within a tolerance, so even 0.0 against -0.0 counts as a difference.
// The two counts are asserted first because they bound the memcmp sizes and the loop below; a
// failed assertion leaves this function only, and the calling test goes on.
void expect_same(const Object3D& a, const Object3D& b, const std::string& what) {
  ASSERT_EQ(a.vertex_count, b.vertex_count) << what;
  ASSERT_EQ(a.polygon_count, b.polygon_count) << what;
  EXPECT_EQ(a.index_total, b.index_total) << what;
  const size_t vertices = static_cast<size_t>(a.vertex_count);
  EXPECT_EQ(0, std::memcmp(a.vertices, b.vertices, vertices * sizeof a.vertices[0])) << what;
  EXPECT_EQ(0,
            std::memcmp(a.vertex_normals, b.vertex_normals, vertices * sizeof a.vertex_normals[0]))
      << what;
  EXPECT_EQ(0, std::memcmp(a.bbox_size, b.bbox_size, sizeof a.bbox_size)) << what;
  for (int32_t p = 0; p < a.polygon_count; ++p) {
    const Polygon &x = a.polygons[p], &y = b.polygons[p];
    ASSERT_EQ(x.vertex_count, y.vertex_count) << what << " polygon " << p;
    // The size is that of the whole field, not of vertex_count entries, so any slots past the last
    // corner have to match too.
    EXPECT_EQ(0, std::memcmp(x.indices, y.indices, sizeof x.indices)) << what << " polygon " << p;
    EXPECT_EQ(0, std::memcmp(x.normal, y.normal, sizeof x.normal)) << what << " polygon " << p;
    EXPECT_EQ(x.colour, y.colour) << what << " polygon " << p;
    EXPECT_EQ(x.flags, y.flags) << what << " polygon " << p;
  }
}

TEST(ImportRoundTrip, WrittenGeoLoadsAsTheImportedObject) {
  ScratchDir scratch;
  for (const char* model : {"cube.obj", "colours.ply", "checker_cube.gltf", "compass.obj",
                            "inward.stl", "ell.obj", "dozen.obj"}) {
    const std::string path = DATA + model;
    Object3D direct{};
    ASSERT_EQ(import_object(direct, path.c_str(), {}, nullptr), LOAD_OK) << model;
    ASSERT_EQ(run_import(path + " OUT.GEO"), 0) << model << ": " << read_file("import.err").data();
    Object3D loaded{};
    // Starting at -1 makes the zero check below fail if the loader never stores a count.
    int32_t splits = -1;
    ASSERT_EQ(load_geo(loaded, "OUT.GEO", &splits), LOAD_OK) << model;
    EXPECT_EQ(splits, 0) << model;
    expect_same(direct, loaded, model);
    object_free(&direct);
    object_free(&loaded);
  }
}

// The axis reaches the import by two routes, parsed into the options here and as --up on the
// command line, and both must give the same object. The two values cover both signs and both
// letter cases.
TEST(ImportRoundTrip, TheToolsUpIsTheImportsUp) {
  ScratchDir scratch;
  const std::string path = DATA + "ell.obj";
  for (const char* up : {"+Z", "-x"}) {
    ImportOptions options;
    ASSERT_TRUE(import_up_parse(up, &options.up));
    Object3D direct{};
    ASSERT_EQ(import_object(direct, path.c_str(), options, nullptr), LOAD_OK) << up;
    ASSERT_EQ(run_import(path + " OUT.GEO --up " + up), 0) << up;
    Object3D loaded{};
    ASSERT_EQ(load_geo(loaded, "OUT.GEO", nullptr), LOAD_OK) << up;
    expect_same(direct, loaded, up);
    object_free(&direct);
    object_free(&loaded);
  }
}

// Every polygon of a convex object centred on the origin faces away from it.
void expect_outward(const Object3D& object, const char* what) {
  for (int i = 0; i < object.polygon_count; ++i) {
    const Polygon& p = object.polygons[i];
    double middle[3] = {0, 0, 0};
    for (int k = 0; k < p.vertex_count; ++k) {
      for (int c = 0; c < 3; ++c) middle[c] += object.vertices[p.indices[k]][c];
    }
    // The sum of the corners serves as well as their average, since only the sign counts. Corners
    // (1, ±1, ±1) add up to (4, 0, 0): a normal of (1, 0, 0) gives 4, and one turned inward gives
    // -4.
    double d = middle[0] * p.normal[0] + middle[1] * p.normal[1] + middle[2] * p.normal[2];
    EXPECT_GT(d, 0.0) << what << " polygon " << i;
  }
}

// A model added here must be convex and centred on the origin, or expect_outward's test does not
// hold for it.
TEST(ImportRoundTrip, FrontFacesSurviveBothFormats) {
  ScratchDir scratch;
  for (const char* model : {"cube.obj", "inward.obj", "colours.ply"}) {
    for (const char* out : {"ROUND.GEO", "ROUND.GEM"}) {
      ASSERT_EQ(run_import(DATA + model + " " + out), 0) << model << out;
      Object3D object{};
      int32_t splits = -1;
      const bool geo = std::strcmp(out, "ROUND.GEO") == 0;
      // The conditional picks a function, so both loaders must keep the same signature.
      ASSERT_EQ((geo ? load_geo : load_gem)(object, out, &splits), LOAD_OK) << model << out;
      EXPECT_EQ(splits, 0) << model << out;
      expect_outward(object, model);
      object_free(&object);
    }
  }
}

TEST(ImportRoundTrip, ToolRefusesWhatTheImportRefuses) {
  ScratchDir scratch;
  write_file("empty.obj", "");
  // Status 1 goes with a model that cannot be read or opened, 2 with a wrong command line. The
  // colour 16 is the first value past the allowed range.
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"empty.obj OUT.GEO", 1, "zolt-import: Cannot read \"empty.obj\": empty file"},
      {"missing.obj OUT.GEO", 1, "zolt-import: Cannot open \"missing.obj\".\nDOS ERROR #2."},
      {DATA + "cube.obj OUT.TXT", 2, "OUT: expected a name ending in .GEO or .GEM"},
      {DATA + "cube.obj OUT.GEO --colour 16", 2, "--colour: expected a GEO colour from 1 to 15"},
      {DATA + "cube.obj OUT.GEO --fast", 2, "zolt-import: unknown option --fast"},
  };
  // The cases share one folder, so an OUT.GEO left by one would also fail those after it.
  for (const Case& c : cases) {
    EXPECT_EQ(run_import(c.args), c.status) << c.args;
    const std::vector<uint8_t> err = read_file("import.err");
    // The message may stand anywhere in the error output, so other text around it does not matter.
    EXPECT_NE(std::string(err.begin(), err.end()).find(c.message), std::string::npos) << c.args;
    EXPECT_FALSE(file_exists("OUT.GEO")) << c.args;
  }
}

}  // namespace
