#include "render/fill.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "render/fill_spans.h"
#include "render_fixtures.h"

namespace {

// Rows and columns of pixels of `colour`, as [first, last] ranges; -1 when none.
struct Extent {
  int first_row = -1, last_row = -1, first_column = -1, last_column = -1;
};

// Rows are visited from the top, so the latest hit is the last row. Columns start again on each
// row and have to be compared.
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
  // A row belongs to the fill when its centre, 16 * row + 8, is at or below the top and above the
  // bottom. Row 10 has its centre at 168, past 160, so rows 0 to 9 remain, while the right end at
  // column 10 is included: 10 rows of 11 pixels.
  fill_flat(b.bitmap, screen_polygon({{0, 0, 7}, {160, 0}, {160, 160}, {0, 160}}));
  const Extent e = extent_of(b, 7);
  EXPECT_EQ(e.first_row, 0);
  EXPECT_EQ(e.last_row, 9);
  EXPECT_EQ(e.first_column, 0);
  EXPECT_EQ(e.last_column, 10);
  EXPECT_EQ(b.count(7), 10 * 11);
}

TEST(FillFlat, FirstRowIsTheTopRoundedToAPixelCentre) {
  // Row 0 has its centre at 8 and row 1 at 24. A top of 8 still takes row 0, 9 has passed it and
  // starts at row 1, and 25 has passed 24 and starts at row 2.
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
  // Two corners enclose no area, so nothing is drawn even though spans include their right end.
  fill_flat(b.bitmap, screen_polygon({{0, 0, 3}, {160, 160}}));
  fill_flat(b.bitmap, screen_polygon({{0, 0, 3}, {160, 0}, {320, 0}}));  // zero height
  EXPECT_EQ(b.count(3), 0);
}

TEST(FillFlat, WindowSizedPolygonFillsTheTargetAndNothingElse) {
  GuardedBitmap b(320, 200);
  // 5119 and 3199 are the last sixteenths inside a 320 by 200 target. Since the right end is
  // included, an x of 5120 would reach column 320, outside the bitmap.
  fill_flat(b.bitmap, screen_polygon({{0, 0, 1}, {5119, 0}, {5119, 3199}, {0, 3199}}));
  EXPECT_EQ(b.count(1), 320 * 200);
  EXPECT_TRUE(b.guards_intact());
}

TEST(FillGouraud, SpanInterpolatesBetweenItsChains) {
  GuardedBitmap b(16, 4);
  // The span covers pixels 0 to 3, and the shade difference of 4 is divided by those four pixels,
  // giving a step of 1. The right end's own value 20 is therefore not reached. The height of 16
  // units gives a single row.
  fill_gouraud(b.bitmap, screen_polygon({{0, 0, 16}, {48, 0, 20}, {48, 16, 20}, {0, 16, 16}}));
  const uint8_t expected[] = {16, 17, 18, 19, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.at(x, 0), expected[x]) << x;
  EXPECT_EQ(b.count(0), 16 * 4 - 4);
}

// 64 units make four rows, 0 to 3. Equal normals at all corners keep the level constant across the
// square, and the ramp is given in the first corner alone.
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
  // The index is ramp * levels + level, kept to 8 bits: 15 * 16 + 16 is 256, which becomes 0. The
  // level follows the square of the cosine between normal and light, so normals facing away need
  // the separate result 0; squaring alone would give (0, 0, 1024) the same 5 as (0, 0, -1024).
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
    // The background is 0xEE because index 0 is a valid result in some cases.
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
  // Ramp 0 makes the pixel value equal to the level. Only nz varies along the span; the left
  // pixels face away and stay at 0 until it has changed sign, by pixel 3.
  ClipPolygon q = lit_square(0, 0, 0, 1024);
  q.vertices[1].nz = q.vertices[2].nz = -1024;  // right side faces the light at 45 degrees
  fill_phong(b.bitmap, 16, q);
  EXPECT_EQ(b.at(0, 0), 0);
  EXPECT_GT(b.at(3, 0), b.at(2, 0));
}

// The span writer takes eight pixels at a time in vector lanes: every pixel must be the one
// the one-pixel rule gives, wrapping included, whatever the span's length, in the code this
// processor runs and in the code for any processor.
TEST(FillPhong, SpanPixelsFollowTheOnePixelRule) {
  const struct {
    const char* what;
    int32_t from[3], to[3];
    int32_t levels;
  } cases[] = {
      {"facing the light to facing away",
       {-591 << 16, -591 << 16, -591 << 16},
       {0, 0, 1024 << 16},
       16},
      {"through the zero normal", {-300 << 16, 0, 0}, {300 << 16, 0, 0}, 16},
      // 3 * s wraps to -1: the quotient is the wrapped negation of the dividend.
      {"divisor -1",
       {32764 << 16, 18513 << 16, 3930 << 16},
       {32764 << 16, 18513 << 16, 3930 << 16},
       16},
      // levels * d * d wraps to the lowest 32-bit value.
      {"dividend wrapped", {-(1 << 30), 0, 0}, {-(1 << 30), 0, 0}, 8},
      {"wrapping steps", {INT32_MAX, INT32_MIN, 12345}, {INT32_MIN, INT32_MAX, -98765}, 128},
  };
  using Writer = void (*)(uint8_t*, int32_t, const int32_t*, const int32_t*, int32_t, int32_t);
  for (const Writer write : {Writer{phong_pixels}, Writer{phong_pixels_portable}})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(write == phong_pixels ? "this processor's code" : "any processor's code");
      for (int32_t len = 1; len <= 41; ++len) {
        std::vector<uint8_t> row(len + 8, 0xEE);
        write(row.data() + 4, len, c.from, c.to, 48, c.levels);
        int32_t n[3], dn[3];
        for (int k = 0; k < 3; ++k) {
          n[k] = c.from[k];
          dn[k] = wrap32::wrap_sub(c.to[k], c.from[k]) / len;
        }
        for (int32_t i = 0; i < len; ++i) {
          ASSERT_EQ(row[4 + i], static_cast<uint8_t>(48 + phong_level(n[0], n[1], n[2], c.levels)))
              << "pixel " << i << " of " << len;
          for (int k = 0; k < 3; ++k) n[k] = wrap32::wrap_add(n[k], dn[k]);
        }
        EXPECT_EQ(row[3], 0xEE);
        EXPECT_EQ(row[4 + len], 0xEE);
      }
    }
}

TEST(Line, OnePixelPerWhole16UnitsOfTheLongerExtentPlusOne) {
  struct Pixel {
    int x, y;
  };
  // The longer axis moves one pixel per step, while the other moves by its extent divided by the
  // pixel count. From (0, 0) to (48, 16) there are 48 / 16 + 1 = 4 pixels and y grows by 16 / 4 =
  // 4, reaching 12, still row 0. In the diagonal case y grows by 160 / 11, about 14.5, and so
  // falls one row behind x.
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
    // The count rules out extra pixels beside the listed ones.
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
  // A single corner has no sides to draw, unlike draw_line with equal ends, which sets one pixel.
  draw_outline(one.bitmap, screen_polygon({{0, 0, 6}}));
  EXPECT_EQ(one.count(6), 0);
}

// A band of rows draws exactly the whole fill's pixels of its rows, and no others: the
// edges reach the band's first row by adding the steps times the rows skipped, which
// wraps as stepping does (the Phong normals below wrap their 32-bit steps). So do the
// bands drawn from a fill's plan.
TEST(Bands, EachBandDrawsItsRowsOfTheWholeFill) {
  enum class Kind { flat, gouraud, phong, outline };
  auto with_normals = [](ClipPolygon q, std::initializer_list<std::array<int32_t, 3>> normals) {
    int i = 0;
    for (const auto& n : normals) {
      q.vertices[i].nx = n[0];
      q.vertices[i].ny = n[1];
      q.vertices[i++].nz = n[2];
    }
    return q;
  };
  const struct {
    const char* what;
    Kind kind;
    ClipPolygon polygon;
  } cases[] = {
      {"flat, steep and shallow edges", Kind::flat,
       screen_polygon({{5, 3, 9}, {1000, 50}, {300, 760}})},
      // Both sides turn on the same row: the stretch below starts both anew.
      {"flat, both sides turning at once", Kind::flat,
       screen_polygon({{300, 10, 5}, {1000, 400}, {500, 760}, {20, 400}})},
      {"gouraud quad", Kind::gouraud,
       screen_polygon({{20, 20, 16}, {990, 100, 200}, {900, 700, 40}, {60, 600, 120}})},
      {"gouraud nine corners", Kind::gouraud,
       screen_polygon({{500, 8, 10},
                       {820, 110, 50},
                       {1000, 330, 90},
                       {960, 600, 130},
                       {700, 760, 170},
                       {300, 740, 210},
                       {60, 560, 250},
                       {10, 300, 20},
                       {170, 90, 60}})},
      {"phong, wrapping steps", Kind::phong,
       with_normals(screen_polygon({{10, 10, 3}, {1010, 380}, {200, 750}}),
                    {{1024, -1024, 0}, {-1024, 1024, -1024}, {0, 0, 1024}})},
      {"outline", Kind::outline,
       screen_polygon({{500, 8, 7}, {1000, 330}, {700, 760}, {60, 560}, {10, 300}})},
  };
  auto draw = [](Kind kind, Bitmap& b, const ClipPolygon& q, const RowBand* band) {
    const RowBand all{0, b.height};
    const RowBand rows = band ? *band : all;
    switch (kind) {
      case Kind::flat:
        return band ? fill_flat_rows(b, q.vertices, q.count, rows) : fill_flat(b, q);
      case Kind::gouraud:
        return band ? fill_gouraud_rows(b, q.vertices, q.count, rows) : fill_gouraud(b, q);
      case Kind::phong:
        return band ? fill_phong_rows(b, 16, q.vertices, q.count, rows) : fill_phong(b, 16, q);
      case Kind::outline:
        return band ? draw_outline_rows(b, q.vertices, q.count, 7, rows) : draw_outline(b, q);
    }
  };
  for (const auto& c : cases) {
    GuardedBitmap whole(64, 48);
    draw(c.kind, whole.bitmap, c.polygon, nullptr);
    ASSERT_GT(64 * 48 - whole.count(0), 40) << c.what;
    for (int rows : {1, 3, 7, 48}) {
      SCOPED_TRACE(testing::Message() << c.what << ", bands of " << rows);
      GuardedBitmap banded(64, 48);
      for (int first = 0; first < 48; first += rows) {
        const RowBand band{first, first + rows};
        draw(c.kind, banded.bitmap, c.polygon, &band);
      }
      EXPECT_TRUE(banded.storage == whole.storage);
      // The same bands from the fill's plan, worked out once.
      if (c.kind != Kind::outline) {
        const FillKind kind = c.kind == Kind::flat      ? FillKind::flat
                              : c.kind == Kind::gouraud ? FillKind::gouraud
                                                        : FillKind::phong;
        std::vector<uint64_t> store(fill_plan_room(kind, c.polygon.count) / 8);
        FillPlan& plan = *reinterpret_cast<FillPlan*>(store.data());
        ASSERT_GT(fill_plan(plan, kind, 16, c.polygon.vertices, c.polygon.count), 0u);
        GuardedBitmap planned(64, 48);
        for (int first = 0; first < 48; first += rows) {
          fill_plan_rows(planned.bitmap, plan, RowBand{first, first + rows});
        }
        EXPECT_TRUE(planned.storage == whole.storage);
        // The rows it reaches hold every pixel it draws.
        int32_t top = 0, bottom = -1;
        ASSERT_TRUE(fill_plan_reach(plan, top, bottom));
        for (int y = 0; y < 48; ++y) {
          for (int x = 0; x < 64; ++x) {
            if (whole.at(x, y) != 0) {
              EXPECT_TRUE(y >= top && y <= bottom) << x << "," << y;
            }
          }
        }
      }
      // One band alone writes nothing outside its rows.
      GuardedBitmap alone(64, 48);
      const RowBand band{20, 20 + rows};
      draw(c.kind, alone.bitmap, c.polygon, &band);
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          const bool inside = y >= band.first_row && y < band.end_row;
          EXPECT_EQ(alone.at(x, y), inside ? whole.at(x, y) : 0) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
