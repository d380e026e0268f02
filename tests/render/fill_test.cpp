#include "render/fill.h"

#include <gtest/gtest.h>

#include "render_fixtures.h"

namespace {

// Rows and columns of pixels of `colour`, as [first, last] ranges; -1 when none.
struct Extent {
  int first_row = -1, last_row = -1, first_column = -1, last_column = -1;
};

Extent extent_of(const GuardedBitmap& b, uint8_t colour) {
  Extent e;
  for (int y = 0; y < b.bitmap.height; ++y) {
    for (int x = 0; x < b.bitmap.width; ++x) {
      if (b.at(x, y) != colour) continue;
      if (e.first_row < 0) e.first_row = y;
      e.last_row = y;
      if (e.first_column < 0 || x < e.first_column) e.first_column = x;
      if (x > e.last_column) e.last_column = x;
    }
  }
  return e;
}

TEST(FillFlat, SquareIncludesRightEndButNotTheRoundedBottomRow) {
  GuardedBitmap b(32, 32);
  fill_flat(b.bitmap, screen_polygon({{0, 0, 7}, {160, 0}, {160, 160}, {0, 160}}));
  const Extent e = extent_of(b, 7);
  EXPECT_EQ(e.first_row, 0);
  EXPECT_EQ(e.last_row, 9);
  EXPECT_EQ(e.first_column, 0);
  EXPECT_EQ(e.last_column, 10);
  EXPECT_EQ(b.count(7), 10 * 11);
}

TEST(FillFlat, FirstRowIsTheTopRoundedToAPixelCentre) {
  const struct { int top, first_row; } cases[] = {{8, 0}, {9, 1}, {23, 1}, {24, 1}, {25, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    GuardedBitmap b(32, 32);
    fill_flat(b.bitmap, screen_polygon({{80, c.top, 5}, {160, c.top + 160}, {0, c.top + 160}}));
    EXPECT_EQ(extent_of(b, 5).first_row, c.first_row);
  }
}

TEST(FillFlat, SpanStartRoundsUpWithin128Of65536) {
  // The left edge runs from (80, 0) one unit left over dy rows; at the first row centre its x
  // lies 128 (dy 256) or 129 (dy 254) units of 1/65536 pixel below pixel 5.
  const struct { int dy, first_column; } cases[] = {{256, 5}, {254, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dy);
    GuardedBitmap b(32, 32);
    fill_flat(b.bitmap, screen_polygon({{80, 0, 9}, {79, c.dy}, {320, c.dy}}));
    EXPECT_EQ(b.at(c.first_column, 0), 9);
    EXPECT_EQ(b.at(c.first_column - 1, 0), 0);
  }
}

TEST(FillFlat, DegeneratePolygonsDrawNothing) {
  GuardedBitmap b(32, 32);
  fill_flat(b.bitmap, screen_polygon({{0, 0, 3}, {160, 160}}));
  fill_flat(b.bitmap, screen_polygon({{0, 0, 3}, {160, 0}, {320, 0}}));  // zero height
  EXPECT_EQ(b.count(3), 0);
}

TEST(FillFlat, WindowSizedPolygonFillsTheTargetAndNothingElse) {
  GuardedBitmap b(320, 200);
  fill_flat(b.bitmap, screen_polygon({{0, 0, 1}, {5119, 0}, {5119, 3199}, {0, 3199}}));
  EXPECT_EQ(b.count(1), 320 * 200);
  EXPECT_TRUE(b.guards_intact());
}

TEST(FillGouraud, SpanInterpolatesBetweenItsChains) {
  GuardedBitmap b(16, 4);
  fill_gouraud(b.bitmap, screen_polygon({{0, 0, 16}, {48, 0, 20}, {48, 16, 20}, {0, 16, 16}}));
  const uint8_t expected[] = {16, 17, 18, 19, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.at(x, 0), expected[x]) << x;
  EXPECT_EQ(b.count(0), 16 * 4 - 4);
}

ClipPolygon lit_square(int32_t ramp, int32_t nx, int32_t ny, int32_t nz) {
  ClipPolygon q = screen_polygon({{0, 0, ramp}, {64, 0}, {64, 64}, {0, 64}});
  for (int i = 0; i < 4; ++i) {
    q.vertices[i].nx = nx;
    q.vertices[i].ny = ny;
    q.vertices[i].nz = nz;
  }
  return q;
}

TEST(FillPhong, PixelLevelRunsFromZeroToTheLevelCount) {
  const struct {
    int levels, ramp, nx, ny, nz, index;
  } cases[] = {
      {16, 2, -591, -591, -591, 48},  // facing the light: level 16, the first index of ramp 3
      {16, 2, 0, 0, 1024, 32},        // facing away: level 0
      {16, 2, 0, 0, -1024, 37},       // 16 * 1024^2 / (3 * 1024^2) = 5
      {16, 15, -591, -591, -591, 0},  // the last ramp wraps to index 0
      {128, 1, -591, -591, -591, 0},  // as does the one ramp of 128 levels
      {128, 1, 0, 0, -1024, 170},     // 128 + 42
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    GuardedBitmap b(8, 8);
    std::fill(b.storage.begin() + GuardedBitmap::GUARD, b.storage.end() - GuardedBitmap::GUARD,
              uint8_t{0xEE});
    fill_phong(b.bitmap, c.levels, lit_square(c.ramp, c.nx, c.ny, c.nz));
    EXPECT_EQ(b.at(0, 0), c.index);
    EXPECT_EQ(b.at(3, 3), c.index);
    EXPECT_EQ(b.at(4, 4), 0xEE);
  }
}

TEST(FillPhong, NormalsAreInterpolatedAcrossTheSpan) {
  GuardedBitmap b(8, 2);
  ClipPolygon q = lit_square(0, 0, 0, 1024);
  q.vertices[1].nz = q.vertices[2].nz = -1024;  // right side faces the light at 45 degrees
  fill_phong(b.bitmap, 16, q);
  EXPECT_EQ(b.at(0, 0), 0);
  EXPECT_GT(b.at(3, 0), b.at(2, 0));
}

TEST(Line, OnePixelPerWhole16UnitsOfTheLongerExtentPlusOne) {
  struct Pixel {
    int x, y;
  };
  const struct {
    int x0, y0, x1, y1;
    std::vector<Pixel> pixels;
  } cases[] = {
      {0, 0, 48, 16, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {48, 16, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {0, 0, 16, 48, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {0,
       0,
       160,
       160,
       {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}}},
      {5, 5, 5, 5, {{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    GuardedBitmap b(16, 16);
    draw_line(b.bitmap, c.x0, c.y0, c.x1, c.y1, 4);
    for (const Pixel& p : c.pixels) EXPECT_EQ(b.at(p.x, p.y), 4) << p.x << "," << p.y;
    EXPECT_EQ(b.count(4), static_cast<int>(c.pixels.size()));
  }
}

TEST(Line, OutlineClosesThePolygonInTheFirstValue) {
  GuardedBitmap b(16, 16);
  draw_outline(b.bitmap, screen_polygon({{0, 0, 6}, {160, 0, 1}, {160, 160, 2}}));
  EXPECT_EQ(b.at(0, 0), 6);
  EXPECT_EQ(b.at(10, 5), 6);  // right side
  EXPECT_EQ(b.at(6, 5), 6);   // closing diagonal
  EXPECT_EQ(b.count(1) + b.count(2), 0);
  GuardedBitmap one(16, 16);
  draw_outline(one.bitmap, screen_polygon({{0, 0, 6}}));
  EXPECT_EQ(one.count(6), 0);
}

}  // namespace
