// The object library shipped in the run directory: every object loads, faces outward, and
// is split exactly where it is meant to be.

#include <gtest/gtest.h>

#include <string>

#include "model/gem_loader.h"
#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/object.h"

namespace {

enum Shape { CLOSED, GROUND, OPEN };

struct Shipped {
  const char* path;
  int32_t splits;  // the polygons meant to be cut: the star's concave faces, the saddle's quads
  int32_t min_polygons;
  int32_t max_polygons;
  Shape shape;
};

const Shipped LIBRARY[] = {
    {"geo/TORUS10M.GEO", 0, 288, 288, CLOSED}, {"geo/DIE.GEO", 0, 27, 27, CLOSED},
    {"geo/HOUSE.GEO", 0, 20, 80, CLOSED},      {"geo/STAR.GEO", 6, 16, 16, CLOSED},
    {"geo/SADDLE.GEO", 128, 256, 256, OPEN},   {"geo/ORBITS.GEO", 0, 205, 205, OPEN},
    {"geo/VALLEY.GEO", 0, 2000, 4000, GROUND}, {"gem/SPHERE.GEM", 0, 20480, 20480, CLOSED},
    {"gem/KNOT.GEM", 0, 5760, 5760, CLOSED},   {"gem/VASE.GEM", 0, 832, 832, CLOSED},
};

// Six times the volume enclosed, from the polygons as fans: positive when they face outward.
double signed_volume(const Object3D& object) {
  double sum = 0.0;
  for (int i = 0; i < object.polygon_count; ++i) {
    const Polygon& p = object.polygons[i];
    if (p.flags & POLY_DETAIL) continue;
    const int32_t* a = object.vertices[p.indices[0]];
    for (int k = 1; k + 1 < p.vertex_count; ++k) {
      const int32_t *b = object.vertices[p.indices[k]], *c = object.vertices[p.indices[k + 1]];
      double cx = double(b[1]) * c[2] - double(b[2]) * c[1];
      double cy = double(b[2]) * c[0] - double(b[0]) * c[2];
      double cz = double(b[0]) * c[1] - double(b[1]) * c[0];
      sum += a[0] * cx + a[1] * cy + a[2] * cz;
    }
  }
  return sum;
}

TEST(Library, EveryObjectLoadsAndSplitsOnlyWhatItMeansTo) {
  for (const Shipped& s : LIBRARY) {
    std::string path = std::string(ZOLT_RUN_DIR) + "/" + s.path;
    bool geo = path.compare(path.size() - 4, 4, ".GEO") == 0;
    Object3D object{};
    int32_t splits = -1;
    int result =
        geo ? load_geo(object, path.c_str(), &splits) : load_gem(object, path.c_str(), &splits);
    ASSERT_EQ(result, LOAD_OK) << s.path << " " << load_error_detail();
    EXPECT_EQ(splits, s.splits) << s.path;
    EXPECT_GE(object.polygon_count, s.min_polygons) << s.path;
    EXPECT_LE(object.polygon_count, s.max_polygons) << s.path;
    EXPECT_TRUE(object_indices_valid(object)) << s.path;
    if (s.shape == CLOSED) {
      EXPECT_GT(signed_volume(object), 0.0) << s.path;
    }
    if (s.shape == GROUND) {  // nothing faces downward (y grows down)
      for (int i = 0; i < object.polygon_count; ++i) {
        const Polygon& p = object.polygons[i];
        if (p.vertex_count >= 3) {
          EXPECT_LE(p.normal[1], 0) << s.path << " polygon " << i;
        }
      }
    }
    object_free(&object);
  }
}

TEST(Library, DefaultTorusIsSmallEnoughForTheFrameRate) {
  Object3D object{};
  ASSERT_EQ(load_geo(object, ZOLT_RUN_DIR "/geo/TORUS10M.GEO", nullptr), LOAD_OK);
  EXPECT_LT(object.polygon_count, 500);
  object_free(&object);
}

}  // namespace
