/*
 * Runs small polygons through clip_polygon, which changes them in place, and checks the vertices
 * left over. The bounds come from the global clip_window, which the fixture sets before each test,
 * and the option bits choose the planes and the extra fields to carry along. The expected lists
 * depend on order: a pass starts with the edge from the last vertex to the first, so a cut on that
 * edge comes out ahead of the rest. Exact rounding, the vertex limit and extreme coordinates are
 * covered too.
 */
#include "render/clip.h"

#include <gtest/gtest.h>

#include "render_fixtures.h"

namespace {

class Clip : public ::testing::Test {
 protected:
  void SetUp() override { clip_window = {0, 5119, 0, 3199, Z_NEAR, Z_FAR}; }
};

// Compares x and y only, in order and from index 0, so the same polygon starting at another vertex
// fails. A wrong count ends this helper but not the test that called it.
void expect_points(const ClipPolygon& q, std::initializer_list<ScreenPoint> expected) {
  ASSERT_EQ(q.count, expected.size());
  int i = 0;
  for (const ScreenPoint& p : expected) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q.vertices[i].x, p.x);
    EXPECT_EQ(q.vertices[i].y, p.y);
    ++i;
  }
}

TEST_F(Clip, TriangleAgainstTheLeftEdgeKeepsItsDirectionOfTravel) {
  // The edge from (160, 160) to (-160, 0) meets x = 0 halfway, at y = 80, and leads the result;
  // the edge back in along y = 0 gives (0, 0).
  ClipPolygon q = screen_polygon({{-160, 0}, {160, 0}, {160, 160}});
  clip_polygon(q, CLIP_LEFT);
  expect_points(q, {{0, 80}, {0, 0}, {160, 0}, {160, 160}});
}

TEST_F(Clip, PolygonInsideIsUnchangedAndPlaneBitsChooseTheWork) {
  const ClipPolygon square = screen_polygon({{0, 0, 300}, {5119, 0}, {5119, 3199}, {0, 3199}});
  ClipPolygon q = square;
  clip_polygon(q, CLIP_SCREEN_EDGES | CLIP_VALUE);
  expect_points(q, {{0, 0}, {5119, 0}, {5119, 3199}, {0, 3199}});
  EXPECT_EQ(q.vertices[0].value, 300);
  // Without CLIP_VALUE the first vertex keeps the low byte of its value only.
  q = square;
  clip_polygon(q, 0);
  EXPECT_EQ(q.count, 4);
  // 300 - 256 = 44.
  EXPECT_EQ(q.vertices[0].value, 44);
}

TEST_F(Clip, PolygonOutsideOnePlaneIsEmptied) {
  // All x lie beyond the right bound of 5119, while y is within the window.
  ClipPolygon q = screen_polygon({{6000, 10}, {7000, 10}, {7000, 100}});
  clip_polygon(q, CLIP_SCREEN_EDGES);
  EXPECT_EQ(q.count, 0);
  // Outside a plane that was not chosen: untouched.
  q = screen_polygon({{6000, 10}, {7000, 10}, {7000, 100}});
  clip_polygon(q, CLIP_LEFT | CLIP_TOP);
  EXPECT_EQ(q.count, 3);
}

TEST_F(Clip, NearPlaneCutsHalfwayAndInterpolatesValues) {
  ClipPolygon q{};
  q.count = 3;
  // Depth runs from 20 here to 60 at the other two, and the cuts land at 40, so both edges are cut
  // at one half: y goes from 0 to 200 and gives 100, value from 10 to 30 and gives 20.
  q.vertices[0] = {0, 0, 0, 0, 0, 20, 10, 0, 0};
  q.vertices[1] = {0, 0, 0, 100, 200, 60, 30, 0, 0};
  q.vertices[2] = {0, 0, 0, 0, 200, 60, 30, 0, 0};
  clip_polygon(q, CLIP_NEAR | CLIP_VALUE);
  ASSERT_EQ(q.count, 4);
  const struct {
    int x, y, z, value;
  } expected[] = {{0, 100, 40, 20}, {50, 100, 40, 20}, {100, 200, 60, 30}, {0, 200, 60, 30}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q.vertices[i].x, expected[i].x);
    EXPECT_EQ(q.vertices[i].y, expected[i].y);
    EXPECT_EQ(q.vertices[i].z, expected[i].z);
    EXPECT_EQ(q.vertices[i].value, expected[i].value);
  }
}

TEST_F(Clip, CutsTruncateAsAWholeAndUseTheReciprocalWhereWritten) {
  struct Case {
    const char* what;
    ClipVertex p, c;
    uint16_t options;
    int32_t y, u, nx;
  };
  const Case cases[] = {
      // y = trunc(-1 + 1 * 1 / 2) = 0, not -1 + trunc(0.5) = -1.
      {"whole", {0, 0, 0, -1, -1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0, 0}, 0, 0, 0, 0},
      // 49 * 1 / 49 is 1; 49 * 1 * (1 / 49) is just below 1 and truncates to 0.
      {"recip",
       {0, 0, 0, -1, 0, 0, 0, 0, 0},
       {49, 0, 0, 48, 49, 0, 0, 49, 0},
       CLIP_UV | CLIP_NORMAL,
       1,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipPolygon q{};
    q.count = 3;
    q.vertices[0] = c.p;
    q.vertices[1] = c.c;
    q.vertices[2] = c.c;
    // Moves the third vertex off the second, so the two cuts differ and reading the wrong one is
    // noticed.
    q.vertices[2].y += 100;
    clip_polygon(q, CLIP_LEFT | c.options);
    ASSERT_EQ(q.count, 4);
    // The pass starts at the last vertex: the cut of vertex 2 -> 0 comes first, 0 -> 1 second.
    const ClipVertex& n = q.vertices[1];
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, c.y);
    EXPECT_EQ(n.u, c.u);
    EXPECT_EQ(n.nx, c.nx);
  }
}

TEST_F(Clip, VertexOnABoundIsInside) {
  ClipPolygon q = screen_polygon({{0, 0}, {160, 0}, {160, 160}});
  clip_polygon(q, CLIP_SCREEN_EDGES);
  expect_points(q, {{0, 0}, {160, 0}, {160, 160}});
}

TEST_F(Clip, FarPlaneIsNeverClipped) {
  ClipPolygon q{};
  q.count = 3;
  // The z values are all past the far bound, while x and y stay inside the window.
  for (int i = 0; i < 3; ++i) q.vertices[i] = {0, 0, 0, i * 100, i * 50, Z_FAR + 1 + i, 0, 0, 0};
  clip_polygon(q, 0x003F);
  EXPECT_EQ(q.count, 3);
}

TEST_F(Clip, PolygonNeedingMoreThanTwentyVerticesStaysWithinTheWindow) {
  // A 20-vertex zig-zag crossing the left edge with every edge: 30 vertices would be needed.
  ClipPolygon q{};
  q.count = MAX_CLIP_VERTICES;
  for (int i = 0; i < MAX_CLIP_VERTICES; ++i) {
    // Odd vertices are inside and even ones outside, so the 10 kept and the 20 cuts make up the
    // 30.
    q.vertices[i].x = (i % 2) ? 200 : -200;
    q.vertices[i].y = i * 100;
  }
  clip_polygon(q, CLIP_SCREEN_EDGES);
  // Must hold before the loop below, which uses the count as an index limit.
  ASSERT_LE(q.count, MAX_CLIP_VERTICES);
  EXPECT_GT(q.count, 0);
  for (int i = 0; i < q.count; ++i) {
    for (int plane = 0; plane < 4; ++plane) EXPECT_FALSE(plane_outside(plane, q.vertices[i]));
  }
  // A count beyond the storage is read as 20.
  q.count = 500;
  clip_polygon(q, CLIP_SCREEN_EDGES);
  EXPECT_LE(q.count, MAX_CLIP_VERTICES);
}

TEST_F(Clip, ExtremeCoordinatesDoNotOverflow) {
  // The width from INT32_MIN to INT32_MAX is 4294967295, too large for 32 signed bits, so
  // differences need a wider type. The exact window corners must come back, in the same direction
  // of travel but from another starting corner.
  ClipPolygon q = screen_polygon({{INT32_MIN, INT32_MIN},
                                  {INT32_MAX, INT32_MIN},
                                  {INT32_MAX, INT32_MAX},
                                  {INT32_MIN, INT32_MAX}});
  clip_polygon(q, CLIP_SCREEN_EDGES | CLIP_VALUE);
  expect_points(q, {{5119, 3199}, {0, 3199}, {0, 0}, {5119, 0}});
}

}  // namespace
