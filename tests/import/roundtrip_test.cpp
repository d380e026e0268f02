// Imported models through the object files and back through the loaders: the faces the
// importer wrote as front faces are front faces of the loaded object, in both formats.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "import.h"
#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/object.h"

namespace {

// Every polygon of a convex object centred on the origin faces away from the origin.
void expect_outward(const Object3D& object, const char* what) {
  for (int i = 0; i < object.polygon_count; ++i) {
    const Polygon& p = object.polygons[i];
    double centre[3] = {0, 0, 0};
    for (int k = 0; k < p.vertex_count; ++k) {
      for (int c = 0; c < 3; ++c) centre[c] += object.vertices[p.indices[k]][c];
    }
    double d = centre[0] * p.normal[0] + centre[1] * p.normal[1] + centre[2] * p.normal[2];
    EXPECT_GT(d, 0.0) << what << " polygon " << i;
  }
}

TEST(ImportRoundTrip, FrontFacesSurviveBothFormats) {
  const char* models[] = {"cube.obj", "inward.obj", "tetra.stl"};
  for (const char* model : models) {
    Mesh mesh;
    ImportReport report;
    ASSERT_TRUE(import_model(std::string(ZOLT_TEST_DATA "/import/") + model, {}, mesh, report))
        << model;
    // The tetrahedron is not centred on its centroid; move it there to test it as convex.
    if (std::string(model) == "tetra.stl") {
      Vec c = {0, 0, 0};
      for (const Vec& p : mesh.vertices) c = c + p * 0.25;
      for (Vec& p : mesh.vertices) p = p - c;
    }
    struct Format {
      const char* file;
      std::string text;
      int (*load)(Object3D&, const char*, int32_t*);
    } formats[] = {{"ROUND.GEO", geo_text(mesh), load_geo},
                   {"ROUND.GEM", gem_text(mesh), load_gem}};
    for (const Format& f : formats) {
      FILE* file = std::fopen(f.file, "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(f.text.data(), 1, f.text.size(), file);
      std::fclose(file);
      Object3D object{};
      int32_t splits = -1;
      ASSERT_EQ(f.load(object, f.file, &splits), LOAD_OK) << model << f.file;
      EXPECT_EQ(splits, 0) << model << f.file;
      EXPECT_EQ(object.polygon_count, static_cast<int32_t>(mesh.faces.size())) << model << f.file;
      expect_outward(object, model);
      object_free(&object);
    }
  }
}

TEST(ImportRoundTrip, ConcaveFacesNeedNoSplitting) {
  Mesh mesh;
  ImportReport report;
  ASSERT_TRUE(import_model(ZOLT_TEST_DATA "/import/ell.obj", {}, mesh, report));
  std::string text = geo_text(mesh);
  FILE* file = std::fopen("ELL.GEO", "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  Object3D object{};
  int32_t splits = -1;
  ASSERT_EQ(load_geo(object, "ELL.GEO", &splits), LOAD_OK);
  EXPECT_EQ(splits, 0);
  object_free(&object);
}

}  // namespace
