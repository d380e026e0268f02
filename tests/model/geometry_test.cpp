/*
 * Checks face normals, the splitting of bent or concave polygons, and the vertex normals and size
 * normalisation of small built objects. The corner positions travel as a separate array of doubles
 * beside the object, whose polygons index into it; compute_normals turns them into the object's
 * integer vertices and normals. Tests that reuse one object free it before the next build, and the
 * fixture frees what is left. Forced allocation failures drive the paths that have to work without
 * more memory.
 */
#include "model/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "object_builder.h"

namespace {

using Points = std::vector<Vec3d>;

class GeometryTest : public LeakCheck {
 protected:
  // The object goes first, so that its blocks are released before the base class's own tear-down
  // runs. Several tests have already freed it or never built it, so object_free has to accept an
  // emptied and a zeroed object.
  void TearDown() override {
    object_free(&object);
    LeakCheck::TearDown();
  }
  Object3D object{};
};

void expect_vec(const Vec3d& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.z, z, 1e-12);
}

TEST(FaceNormal, OrientationAndDegenerateCorners) {
  const double h = std::sqrt(0.5);
  struct Case {
    Vec3d a, b, c, normal;
  };
  // The expected vectors are (b - a) x (c - a) at unit length: the third case gives (0, 1, 0) x
  // (1, 0, 1) = (1, 0, -1), divided by the square root of 2. Corners without an area give a zero
  // vector, not NaN.
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {h, 0, -h}},
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},  // collinear
      {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}},  // coincident
  };
  for (const Case& c : cases)
    expect_vec(face_normal(c.a, c.b, c.c), c.normal.x, c.normal.y, c.normal.z);
}

// A quad bent along its diagonal 1-3: bad at corner 2.
const Points bent_quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
// A flat pentagon whose only reflex corner is vertex 0.
const Points notched_pentagon = {{0, 1, 0}, {-2, 2, 0}, {-2, -2, 0}, {2, -2, 0}, {2, 2, 0}};
// A flat hexagon with reflex corners at vertices 2 and 4: its remainder is bad again.
const Points two_notches = {{-2, -2, 0}, {2, -2, 0}, {1, 0, 0}, {2, 2, 0}, {0, 1, 0}, {-2, 2, 0}};

TEST_F(GeometryTest, SplitCases) {
  struct Case {
    const char* name;
    Points points;
    std::vector<Indices> polygons;
    bool insert;
    std::vector<Indices> result;
    int32_t splits;
  };
  // A cut leaves the triangle around the bad corner in the polygon's place; the remainder starts
  // at the corner after it and runs round. Quad 0, 1, 2, 3 cut at 2 gives 1, 2, 3 and 3, 0, 1. The
  // remainder goes right behind the triangle when inserted, else to the end of the array. In
  // two_notches the remainder 3, 4, 5, 0, 1 is cut again, at 5, into 4, 5, 0 and 0, 1, 3, 4.
  const Case cases[] = {
      {"triangle", bent_quad, {{0, 1, 3}}, true, {{0, 1, 3}}, 0},
      {"flat convex quad", notched_pentagon, {{1, 2, 3, 4}}, true, {{1, 2, 3, 4}}, 0},
      {"bent quad, inserted",
       bent_quad,
       {{0, 1, 2, 3}, {0, 1, 2}},
       true,
       {{1, 2, 3}, {3, 0, 1}, {0, 1, 2}},
       1},
      {"bent quad, appended",
       bent_quad,
       {{0, 1, 2, 3}, {0, 1, 2}},
       false,
       {{1, 2, 3}, {0, 1, 2}, {3, 0, 1}},
       1},
      {"reflex corner at vertex 0",
       notched_pentagon,
       {{0, 1, 2, 3, 4}},
       true,
       {{4, 0, 1}, {1, 2, 3, 4}},
       1},
      {"remainder split again, inserted",
       two_notches,
       {{0, 1, 2, 3, 4, 5}, {0, 1, 3}},
       true,
       {{1, 2, 3}, {4, 5, 0}, {0, 1, 3, 4}, {0, 1, 3}},
       2},
      {"remainder split again, appended",
       two_notches,
       {{0, 1, 2, 3, 4, 5}, {0, 1, 3}},
       false,
       {{1, 2, 3}, {0, 1, 3}, {4, 5, 0}, {0, 1, 3, 4}},
       2},
      {"two bad polygons, inserted",
       two_notches,
       {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
       true,
       {{1, 2, 3}, {4, 5, 0}, {0, 1, 3, 4}, {1, 2, 3}, {4, 5, 0}, {0, 1, 3, 4}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_object(object, c.points.size(), c.polygons, 9, POLY_DETAIL | POLY_OUTLINE);
    Points points = c.points;
    EXPECT_EQ(split_bad_polygons(object, points.data(), c.insert), c.splits);
    EXPECT_EQ(polygon_indices(object), c.result);
    for (int32_t i = 0; i < object.polygon_count; ++i) {
      EXPECT_EQ(object.polygons[i].colour, 9);
      EXPECT_EQ(object.polygons[i].flags, POLY_DETAIL | POLY_OUTLINE);  // pieces keep the group
      EXPECT_EQ(object.polygons[i].object, &object);
    }
    // last_polygon points one past the end, so it has to follow both a higher count and a moved
    // array.
    EXPECT_EQ(object.last_polygon, object.polygons + object.polygon_count);
    object_free(&object);
  }
}

TEST_F(GeometryTest, SplitWithoutRoomKeepsTheTriangleAndCountsIt) {
  for (bool insert : {true, false}) {
    SCOPED_TRACE(insert);
    build_object(object, two_notches.size(), {{0, 1, 2, 3, 4, 5}, {0, 1, 3}, {5, 4, 3, 2}});
    object.polygons[2].colour = 4;
    Points points = two_notches;
    // With no memory to be had the array stays at 3 entries. Polygon 0 shrinks to 1, 2, 3 and its
    // remainder is dropped, so the second cut of that remainder never happens; polygon 2 gives the
    // other counted split.
    mem_fail_from(1);
    EXPECT_EQ(split_bad_polygons(object, points.data(), insert), 2);
    mem_fail_at(0);
    EXPECT_EQ(polygon_indices(object), (std::vector<Indices>{{1, 2, 3}, {0, 1, 3}, {4, 3, 2}}));
    EXPECT_EQ(object.polygon_capacity, 3);
    object_free(&object);
  }
}

TEST_F(GeometryTest, SplitNeverReadsPastValidCorners) {
  // Indices outside the points and polygons of too many corners are left alone.
  build_object(object, 4, {{0, 1, 2, 9}, {0, 1, 2, 3}});
  object.polygons[1].vertex_count = 40;
  Points points = bent_quad;
  // Corners 0, 1, 2, 3 of the second polygon are the bent quad that SplitCases cuts once, so a
  // result of 0 shows that the count of 40 is tested before the corners are looked at.
  EXPECT_EQ(split_bad_polygons(object, points.data(), true), 0);
  EXPECT_EQ(object.polygon_count, 2);
}

// A pseudo-random object of bent and flat polygons of 0 to 9 corners.
void random_object(Object3D& object, Points& points, uint32_t seed) {
  uint32_t s = seed;
  auto next = [&s](uint32_t range) {
    // Multiplier and increment are odd, so the lowest bit of s merely alternates; the shift by 8
    // drops the weak low bits.
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % range;
  };
  points.clear();
  for (int i = 0; i < 40; ++i)
    points.push_back({double(next(9)), double(next(9)), double(next(3))});
  std::vector<Indices> polygons(37);
  for (Indices& p : polygons) {
    const uint32_t n = next(10);
    // Corners are drawn independently, so a polygon can name a point twice, and distinct points
    // can coincide on the small grid.
    for (uint32_t k = 0; k < n; ++k) p.push_back(static_cast<uint16_t>(next(40)));
  }
  build_object(object, points.size(), polygons);
}

TEST_F(GeometryTest, InsertingInOnePassMatchesShiftingInPlace) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Object3D direct{}, shifted{};
    Points p1, p2;
    // The same seed gives both objects the same polygons and points, so a difference below can
    // only come from the split.
    random_object(direct, p1, seed);
    random_object(shifted, p2, seed);
    const int32_t splits = split_bad_polygons(direct, p1.data(), true);
    mem_fail_at(1);  // no block to stage the rest in: the polygons are shifted in place
    EXPECT_EQ(split_bad_polygons(shifted, p2.data(), true), splits);
    mem_fail_at(0);
    // Without a split the two ways would agree trivially.
    EXPECT_GT(splits, 0);
    ASSERT_EQ(direct.polygon_count, shifted.polygon_count);
    EXPECT_EQ(direct.polygon_capacity, shifted.polygon_capacity);
    EXPECT_EQ(direct.last_polygon - direct.polygons, shifted.last_polygon - shifted.polygons);
    for (int32_t i = 0; i < direct.polygon_count; ++i) {
      Polygon a = direct.polygons[i], b = shifted.polygons[i];
      // The back pointers differ by design, as each names its own object. With them cleared, the
      // byte comparison covers the whole polygon, index slots beyond vertex_count included.
      a.object = b.object = nullptr;
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
    object_free(&direct);
    object_free(&shifted);
  }
}

TEST_F(GeometryTest, LoneTriangleIsEnlargedTwentyTimes) {
  build_object(object, 3, {{0, 1, 2}});
  Points points = {{0, 0, 0}, {100, 0, 0}, {0, -100, 0}};
  compute_normals(object, points.data());
  // The extent of 100 is brought up to 2000, a factor of 20. The normal is (100, 0, 0) x (0, -100,
  // 0), along -z, where 1024 stands for unit length.
  const int32_t expected[3][3] = {{0, 0, 0}, {2000, 0, 0}, {0, -2000, 0}};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(object.vertices[i][a], expected[i][a]);
      EXPECT_EQ(object.vertex_normals[i][a], a == 2 ? -1024 : 0);
      EXPECT_EQ(object.rotated_normals[i][a], object.vertex_normals[i][a]);
    }
  EXPECT_EQ(object.polygons[0].normal[2], -1024);
}

TEST_F(GeometryTest, NormalScales) {
  struct Case {
    Points points;
    int16_t face[3];
    int16_t vertex[3];
  };
  const Case cases[] = {
      {{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}, {0, 0, 1024}, {0, 0, 1024}},
      // The face normal is shifted down from 14 bits, rounding toward minus infinity; the
      // vertex normal is truncated toward zero from the full-precision unit vector.
      {{{0, 0, 0}, {0, 1, 0}, {1, 0, 1}}, {11585 >> 4, 0, -11585 >> 4}, {724, 0, -724}},
  };
  for (const Case& c : cases) {
    build_object(object, 3, {{0, 1, 2}});
    Points points = c.points;
    compute_normals(object, points.data());
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(object.polygons[0].normal[a], c.face[a]);
      EXPECT_EQ(object.vertex_normals[1][a], c.vertex[a]);
    }
    object_free(&object);
  }
  // 11585 is 0.70710678 * 16384 without its fraction. Divided by 16 it is 724.06, which shifts
  // down to 724, while -724.06 goes down to -725. The unit vector times 1024 is 724.08, truncated
  // to 724 with either sign.
  EXPECT_EQ(11585 >> 4, 724);
  EXPECT_EQ(-11585 >> 4, -725);
}

TEST_F(GeometryTest, SizeNormalisation) {
  struct Case {
    const char* name;
    Points points;
    int32_t first[3], second[3];
  };
  // The extent is the widest span, here along x. Below 2000 everything is scaled by 2000 / extent,
  // so 1999 turns 999.5 into 1000; from 2000 up nothing is scaled and fractions are cut toward
  // zero. Coinciding points have no extent and are scaled by 20000, which takes 1.5 to 30000.
  const Case cases[] = {
      {"extent exactly 2000", {{0, 0, 0}, {2000, 10, 0.5}}, {0, 0, 0}, {2000, 10, 0}},
      {"extent just below 2000", {{0, 0, 0}, {1999, 999.5, 0}}, {0, 0, 0}, {2000, 1000, 0}},
      {"extent above 2000", {{-3000.7, 0, 0}, {0, 1, 2}}, {-3000, 0, 0}, {0, 1, 2}},
      {"extent 1000", {{0, 0, 0}, {-1000, 0.25, 3}}, {0, 0, 0}, {-2000, 0, 6}},
      {"all coinciding",
       {{1.5, -2.25, 3}, {1.5, -2.25, 3}},
       {30000, -45000, 60000},
       {30000, -45000, 60000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_object(object, 2, {});
    Points points = c.points;
    compute_normals(object, points.data());
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(object.vertices[0][a], c.first[a]);
      EXPECT_EQ(object.vertices[1][a], c.second[a]);
    }
    object_free(&object);
  }
}

TEST_F(GeometryTest, VertexNormalsFromEveryKindOfPolygon) {
  // Vertex 0 is shared by two faces at right angles, by a line and by a single point;
  // vertex 3 belongs to no polygon.
  build_object(object, 5, {{1, 0, 2}, {0, 1, 4}, {0, 2}, {0}, {}});
  Points points = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {50, 50, 50}, {0, 0, 100}};
  compute_normals(object, points.data());
  // Vertices 0 and 1 lie on both faces, whose normals are (0, 0, -1) and (0, -1, 0): the sum at
  // unit length is (0, -0.7071, -0.7071), or -724 in 1024ths. The line and the point have no
  // normal and add nothing.
  const int16_t expected[5][3] = {
      {0, -724, -724}, {0, -724, -724}, {0, 0, -1024}, {0, 0, 0}, {0, -1024, 0}};
  for (int i = 0; i < 5; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(object.vertex_normals[i][a], expected[i][a]) << i;
  for (int p = 2; p < 5; ++p)
    for (int16_t c : object.polygons[p].normal) EXPECT_EQ(c, 0);
}

TEST_F(GeometryTest, DefinedForEmptyAndBrokenInput) {
  build_object(object, 0, {{}});
  // With no vertices there is nothing to read, so a null point array is allowed.
  compute_normals(object, nullptr);
  EXPECT_EQ(split_bad_polygons(object, nullptr, true), 0);
  object_free(&object);

  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  build_object(object, 4, {{0, 1, 2, 3}, {3, 2, 9}});
  Points points = {{1e300, -1e300, 0}, {inf, 0, 1}, {nan, 2, 0}, {-5e9, 4, 1}};
  split_bad_polygons(object, points.data(), true);
  compute_normals(object, points.data());
  // Values beyond int32_t stop at its limits instead of overflowing: 1e300 at the top, -5e9 at the
  // bottom. The 4 stays 4, as the extent is far above 2000 and nothing is enlarged.
  EXPECT_EQ(object.vertices[0][0], INT32_MAX);
  EXPECT_EQ(object.vertices[0][1], INT32_MIN);
  EXPECT_EQ(object.vertices[3][0], INT32_MIN);
  EXPECT_EQ(object.vertices[3][1], 4);
  for (int i = 0; i < 4; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_LE(std::abs(object.vertex_normals[i][a]), 1024);
}

}  // namespace
