// zolt-import: merging, fans, colours, orientation and the limits of the object files.

#include "import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const std::string DATA = ZOLT_TEST_DATA "/import/";

struct Imported {
  bool ok;
  Mesh mesh;
  ImportReport report;
};

Imported import(const std::string& path, ImportOptions options = {}) {
  Imported out;
  out.ok = import_model(path, options, out.mesh, out.report);
  return out;
}

TEST(Import, NearestColourNeverGivesBlack) {
  struct Case {
    double r, g, b;
    int colour;
  } cases[] = {{1, 0, 0, 12}, {0, 0, 1, 1},  {0, 0, 0, 5},          {1, 1, 1, 8},
               {1, 1, 0, 14}, {0, 1, 0, 10}, {0.45, 0.45, 0.45, 7}, {0.6, 0.45, 0, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(nearest_geo_colour(c.r, c.g, c.b), c.colour) << c.r << c.g << c.b;
}

TEST(Import, CubeKeepsItsQuadsAndMaterialColours) {
  Imported cube = import(DATA + "cube.obj");
  ASSERT_TRUE(cube.ok) << cube.report.error;
  EXPECT_EQ(cube.mesh.vertices.size(), 8u);  // corners shared by three faces are merged
  ASSERT_EQ(cube.mesh.faces.size(), 6u);
  int red = 0, blue = 0;
  for (const Face& f : cube.mesh.faces) {
    EXPECT_EQ(f.indices.size(), 4u);
    red += f.colour == 12;
    blue += f.colour == 1;
  }
  EXPECT_EQ(red, 2);
  EXPECT_EQ(blue, 4);
  EXPECT_TRUE(mesh_is_closed(cube.mesh));
  EXPECT_GT(mesh_signed_volume(cube.mesh), 0.0);
  EXPECT_FALSE(cube.report.turned);
  // Centred, and the largest side scaled to the standard extent.
  for (const Vec& p : cube.mesh.vertices) EXPECT_DOUBLE_EQ(std::abs(p.x), IMPORT_EXTENT / 2);
}

TEST(Import, InsideOutModelsAreTurnedAndFlipTurnsBack) {
  struct Case {
    const char* file;
    bool flip;
    bool turned;
    bool outward;
  } cases[] = {{"cube.obj", false, false, true},
               {"inward.obj", false, true, true},
               {"cube.obj", true, false, false},
               {"inward.obj", true, true, false},
               {"tetra.stl", false, false, true}};
  for (const Case& c : cases) {
    ImportOptions options;
    options.flip = c.flip;
    Imported m = import(DATA + c.file, options);
    ASSERT_TRUE(m.ok) << c.file;
    EXPECT_EQ(m.report.turned, c.turned) << c.file << c.flip;
    EXPECT_EQ(mesh_signed_volume(m.mesh) > 0, c.outward) << c.file << c.flip;
  }
}

TEST(Import, StlCornersAreMergedAndColourCanBeForced) {
  ImportOptions options;
  options.colour = 3;
  Imported tetra = import(DATA + "tetra.stl", options);
  ASSERT_TRUE(tetra.ok) << tetra.report.error;
  EXPECT_EQ(tetra.mesh.vertices.size(), 4u);  // twelve corners in the file
  EXPECT_EQ(tetra.mesh.faces.size(), 4u);
  EXPECT_TRUE(mesh_is_closed(tetra.mesh));
  for (const Face& f : tetra.mesh.faces) EXPECT_EQ(f.colour, 3);
}

TEST(Import, LargeFacesAreCutIntoFansAndDegenerateOnesDropped) {
  Imported dozen = import(DATA + "dozen.obj");
  ASSERT_TRUE(dozen.ok) << dozen.report.error;
  EXPECT_EQ(dozen.report.fanned, 1);
  ASSERT_EQ(dozen.mesh.faces.size(), 2u);
  EXPECT_EQ(dozen.mesh.faces[0].indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(dozen.mesh.faces[1].indices, (std::vector<int>{0, 8, 9, 10, 11}));

  Imported square = import(DATA + "square.off");  // its triangle has two equal corners
  ASSERT_TRUE(square.ok) << square.report.error;
  EXPECT_EQ(square.report.dropped, 1);
  EXPECT_EQ(square.mesh.faces.size(), 1u);
  EXPECT_EQ(square.mesh.vertices.size(), 4u);
}

// Twice the area of a face in the z = 0 plane, positive when it turns counter-clockwise.
double twice_area(const Mesh& mesh, const Face& face) {
  double sum = 0;
  for (size_t i = 0; i < face.indices.size(); ++i) {
    const Vec &a = mesh.vertices[face.indices[i]],
              &b = mesh.vertices[face.indices[(i + 1) % face.indices.size()]];
    sum += a.x * b.y - a.y * b.x;
  }
  return sum;
}

TEST(Import, ConcaveFacesAreCutIntoTrianglesThatCoverThem) {
  Imported ell = import(DATA + "ell.obj");
  ASSERT_TRUE(ell.ok) << ell.report.error;
  EXPECT_EQ(ell.report.concave, 1);
  ASSERT_EQ(ell.mesh.faces.size(), 5u);  // four triangles and the untouched quad
  double area = 0;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ell.mesh.faces[i].indices.size(), 3u);
    double a = twice_area(ell.mesh, ell.mesh.faces[i]);
    EXPECT_GT(a, 0.0) << "triangle " << i;
    area += a;
  }
  // The L is three of the four unit squares of its 4 x 2 frame, scaled to 200 x 100.
  EXPECT_NEAR(area / 2, 3 * 50.0 * 50.0, 1e-6);
  EXPECT_EQ(ell.mesh.faces[4].indices.size(), 4u);
}

TEST(Import, MoreVerticesThanTheFilesHoldAreRefused) {
  // 65,538 distinct corners: one too many, however the faces are laid.
  const char* path = "many.obj";
  FILE* file = std::fopen(path, "w");
  ASSERT_NE(file, nullptr);
  const int triangles = 21846;
  for (int i = 0; i < 3 * triangles; ++i) std::fprintf(file, "v %d %d %d\n", i, i % 7, i % 11);
  for (int i = 0; i < triangles; ++i)
    std::fprintf(file, "f %d %d %d\n", 3 * i + 1, 3 * i + 2, 3 * i + 3);
  std::fclose(file);
  Imported many = import(path);
  EXPECT_FALSE(many.ok);
  EXPECT_NE(many.report.error.find("65535"), std::string::npos) << many.report.error;
}

TEST(Import, UnreadableFileGivesAssimpsReason) {
  Imported missing = import(DATA + "no-such-model.obj");
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.report.error.empty());
}

}  // namespace
