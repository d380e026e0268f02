#include "gfx2d/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/mem.h"

namespace {

// A bitmap that frees itself; pixel (x, y) starts as fill(x, y).
struct TestBitmap : Bitmap {
  template <typename F>
  TestBitmap(int w, int h, F fill) {
    EXPECT_EQ(bitmap_alloc(*this, uint16_t(w), uint16_t(h), 8, nullptr), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rows[y][x] = uint8_t(fill(x, y));
  }
  TestBitmap(int w, int h, int value) : TestBitmap(w, h, [value](int, int) { return value; }) {}
  ~TestBitmap() { bitmap_free(this); }
  uint8_t at(int x, int y) const { return rows[y][x]; }
  std::vector<uint8_t> all() const { return {pixels, pixels + width * height}; }
};

// Every pixel distinct from its neighbours and never 0.
int pattern(int x, int y) {
  return 1 + (x + 13 * y) % 250;
}

// What a clipped copy must leave: each source pixel that lands inside, nothing else.
std::vector<uint8_t> expected_copy(const Bitmap& dest, const Bitmap& source, int x, int y,
                                   bool transparent) {
  std::vector<uint8_t> out(dest.pixels, dest.pixels + dest.width * dest.height);
  for (int sy = 0; sy < source.height; ++sy)
    for (int sx = 0; sx < source.width; ++sx) {
      const int dx = x + sx, dy = y + sy;
      const uint8_t v = source.rows[sy][sx];
      if (dx < 0 || dy < 0 || dx >= dest.width || dy >= dest.height) continue;
      if (transparent && v == 0) continue;
      out[dy * dest.width + dx] = v;
    }
  return out;
}

TEST(BitmapAlloc, RowsPointIntoContiguousPixels) {
  TestBitmap b(7, 5, 0);
  EXPECT_EQ(b.width, 7);
  EXPECT_EQ(b.height, 5);
  EXPECT_EQ(b.bits_per_pixel, 8);
  EXPECT_EQ(b.flags, 0);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(b.rows[y], b.pixels + 7 * y);
}

TEST(BitmapAlloc, FailuresReleaseEverything) {
  const long before = mem_live_blocks();
  Bitmap b;
  mem_fail_at(1);  // the pixel buffer
  EXPECT_EQ(bitmap_alloc(b, 4, 4, 8, nullptr), -1);
  EXPECT_EQ(b.pixels, nullptr);
  mem_fail_at(2);  // the row table after an allocated pixel buffer
  EXPECT_EQ(bitmap_alloc(b, 4, 4, 8, nullptr), -2);
  EXPECT_EQ(b.pixels, nullptr);
  auto* supplied = static_cast<uint8_t*>(mem_alloc(16));
  mem_fail_at(1);  // the row table; the supplied buffer must go exactly once
  EXPECT_EQ(bitmap_alloc(b, 4, 4, 8, supplied), -2);
  EXPECT_EQ(b.pixels, nullptr);
  mem_fail_at(0);
  EXPECT_EQ(mem_live_blocks(), before);
  bitmap_free(&b);
  bitmap_free(nullptr);
  EXPECT_EQ(mem_live_blocks(), before);
}

TEST(BitmapAlloc, FreeNullsAndAllowsReuse) {
  const long before = mem_live_blocks();
  Bitmap b;
  ASSERT_EQ(bitmap_alloc(b, 3, 2, 8, nullptr), 0);
  bitmap_free(&b);
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(b.rows, nullptr);
  ASSERT_EQ(bitmap_alloc(b, 5, 5, 8, nullptr), 0);
  bitmap_clear(b);
  EXPECT_EQ(std::count(b.pixels, b.pixels + 25, 0), 25);
  bitmap_free(&b);
  EXPECT_EQ(mem_live_blocks(), before);
}

struct Placement {
  int x, y;
};

// Corners, every edge, partly and wholly outside, and the 16-bit extremes.
const Placement kPlacements[] = {
    {0, 0},   {-9, -9}, {-10, 0},    {0, -10},    {-3, 4},        {5, -2},  {16, 0},
    {0, 11},  {17, 12}, {19, 14},    {20, 0},     {0, 15},        {15, 10}, {-9, 14},
    {19, -9}, {6, 3},   {-32768, 0}, {0, -32768}, {32767, 32767}, {-5, -5},
};

TEST(BitmapCopy, ClipsAtEveryEdge) {
  TestBitmap source(10, 10, pattern);
  TestBitmap big(30, 25, pattern);  // larger than the destination on both axes
  for (const Placement& p : kPlacements) {
    for (const Bitmap* src :
         {static_cast<const Bitmap*>(&source), static_cast<const Bitmap*>(&big)}) {
      SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y << " source " << src->width);
      TestBitmap dest(20, 15, 0);
      const auto expected = expected_copy(dest, *src, p.x, p.y, false);
      bitmap_copy(dest, *src, int16_t(p.x), int16_t(p.y));
      EXPECT_EQ(dest.all(), expected);
    }
  }
}

TEST(BitmapCopy, OnlyBottomRightPixelAtMinusNine) {
  TestBitmap source(10, 10, pattern);
  TestBitmap dest(320, 200, 0);
  bitmap_copy(dest, source, -9, -9);
  EXPECT_EQ(dest.at(0, 0), source.at(9, 9));
  EXPECT_EQ(std::count(dest.pixels, dest.pixels + 64000, 0), 63999);
}

TEST(BitmapCopyTransparent, ZeroKeepsDestinationAndOthersCopy) {
  // Zeros in a checkerboard; 255 must be copied like any other value.
  TestBitmap source(10, 10,
                    [](int x, int y) { return (x + y) % 2 ? 0 : (x == 0 ? 255 : pattern(x, y)); });
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
    TestBitmap dest(20, 15, 77);
    const auto expected = expected_copy(dest, source, p.x, p.y, true);
    bitmap_copy_transparent(dest, source, int16_t(p.x), int16_t(p.y));
    EXPECT_EQ(dest.all(), expected);
  }
  // Every byte value, eight at a time and in the tail, at an odd offset.
  TestBitmap values(259, 2, [](int x, int y) { return (x + y * 7) % 256; });
  TestBitmap wide(270, 4, 77);
  const auto expected = expected_copy(wide, values, 3, 1, true);
  bitmap_copy_transparent(wide, values, 3, 1);
  EXPECT_EQ(wide.all(), expected);
  TestBitmap dest(20, 15, 77);
  bitmap_copy_transparent(dest, source, 0, 0);
  EXPECT_EQ(dest.at(0, 0), 255);
  EXPECT_EQ(dest.at(1, 0), 77);
}

// The zoomed copy pixel by pixel: destination column i of the unclipped picture samples
// source column (i * ustep) >> 16, row j samples (j * vstep) >> 16.
std::vector<uint8_t> expected_scaled(const Bitmap& dest, const Bitmap& source, int x, int y,
                                     int scale) {
  std::vector<uint8_t> out(dest.pixels, dest.pixels + dest.width * dest.height);
  const int cx = dest.width / 2, cy = dest.height / 2;
  const int dw = source.width * 128 / scale, dh = source.height * 128 / scale;
  const int left = cx + (x - cx) * 128 / scale, top = cy + (y - cy) * 128 / scale;
  const long long ustep = (source.width * 65536LL) / dw, vstep = (source.height * 65536LL) / dh;
  const int usable = std::min<int>(dest.width, 320);
  for (int j = 0; j < dh; ++j)
    for (int i = 0; i < dw; ++i) {
      const int dx = left + i, dy = top + j;
      if (dx < 0 || dy < 0 || dx >= usable || dy >= dest.height) continue;
      out[dy * dest.width + dx] = source.rows[(j * vstep) >> 16][(i * ustep) >> 16];
    }
  return out;
}

struct ScaledCase {
  int dest_w, dest_h, src_w, src_h, x, y, scale;
};

const ScaledCase kScaled[] = {
    {320, 200, 10, 10, 20, 30, 128},   // natural size
    {320, 200, 10, 10, 20, 30, 64},    // twice the size
    {320, 200, 37, 23, 141, 88, 10},   // 12.8 times: rows repeat, clipped on all sides
    {320, 200, 37, 23, 0, 0, 17},      // enlarged towards the top-left corner
    {320, 200, 37, 23, 300, 190, 33},  // enlarged past the bottom-right corner
    {320, 200, 64, 48, 100, 60, 200},  // shrinking: rows skip
    {320, 200, 64, 48, -30, -20, 96},  // starts left of and above the destination
    {320, 200, 7, 5, 150, 95, 640},    // shrunk to one pixel
    {400, 120, 50, 20, 10, 10, 10},    // wider than 320: column 320 on stays untouched
    {400, 120, 50, 20, 330, 10, 128},  // wholly beyond column 320
    {100, 60, 20, 12, -400, 5, 128},   // wholly left
    {100, 60, 20, 12, 5, 200, 64},     // wholly below
    {320, 200, 37, 23, 100, 50, 127},  // just below unity: one row repeats
};

TEST(BitmapCopyScaled, MatchesPixelDefinition) {
  for (const ScaledCase& c : kScaled) {
    SCOPED_TRACE(testing::Message()
                 << c.dest_w << "x" << c.dest_h << " src " << c.src_w << "x" << c.src_h << " at "
                 << c.x << "," << c.y << " scale " << c.scale);
    TestBitmap source(c.src_w, c.src_h, pattern);
    TestBitmap dest(c.dest_w, c.dest_h, 0);
    const auto expected = expected_scaled(dest, source, c.x, c.y, c.scale);
    bitmap_copy_scaled(dest, source, int16_t(c.x), int16_t(c.y), int16_t(c.scale));
    EXPECT_EQ(dest.all(), expected);
  }
}

TEST(BitmapCopyScaled, UnityEqualsPlainCopy) {
  TestBitmap source(30, 25, pattern);
  for (const Placement& p : {Placement{0, 0}, Placement{-7, 3}, Placement{300, 190},
                             Placement{150, -20}, Placement{295, 50}}) {
    SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
    TestBitmap plain(320, 200, 0), scaled(320, 200, 0);
    bitmap_copy(plain, source, int16_t(p.x), int16_t(p.y));
    bitmap_copy_scaled(scaled, source, int16_t(p.x), int16_t(p.y), SCALE_UNITY);
    EXPECT_EQ(scaled.all(), plain.all());
  }
}

TEST(BitmapCopyScaled, HalfScaleDoublesAboutTheCentre) {
  TestBitmap source(10, 6, pattern);
  TestBitmap dest(320, 200, 0);
  bitmap_copy_scaled(dest, source, 100, 70, 64);
  // Corner at (160 + 2 * (100 - 160), 100 + 2 * (70 - 100)) = (40, 40), 20 x 12 pixels.
  EXPECT_EQ(dest.at(40, 40), source.at(0, 0));
  EXPECT_EQ(dest.at(41, 41), source.at(0, 0));
  EXPECT_EQ(dest.at(59, 51), source.at(9, 5));
  EXPECT_EQ(std::count(dest.pixels, dest.pixels + 64000, 0), 64000 - 240);
}

TEST(BitmapCopyScaled, ImpossibleScalesDrawNothing) {
  TestBitmap source(4, 4, pattern);
  for (int scale : {0, -5, 513, 32767}) {
    TestBitmap dest(50, 50, 0);
    bitmap_copy_scaled(dest, source, 10, 10, int16_t(scale));
    EXPECT_EQ(std::count(dest.pixels, dest.pixels + 2500, 0), 2500) << scale;
  }
}

// Draws with one operation on a 12 x 8 bitmap of 0s and shows it as text rows.
template <typename F>
std::vector<std::string> drawn(F draw) {
  TestBitmap b(12, 8, [](int x, int y) { return (x + y) % 3 == 0 ? 5 : 0; });
  draw(static_cast<Bitmap&>(b));
  std::vector<std::string> out;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 12; ++x) row += char('0' + b.at(x, y));
    out.push_back(row);
  }
  return out;
}

TEST(BitmapLines, CornersInEitherOrder) {
  using B = Bitmap&;
  EXPECT_EQ(drawn([](B b) { draw_hline(b, 9, 2, 3, 7); }),
            drawn([](B b) { draw_hline(b, 2, 9, 3, 7); }));
  EXPECT_EQ(drawn([](B b) { draw_vline(b, 4, 6, 1, 7); }),
            drawn([](B b) { draw_vline(b, 4, 1, 6, 7); }));
  EXPECT_EQ(drawn([](B b) { fill_rect(b, 10, 6, 1, 2, 7); }),
            drawn([](B b) { fill_rect(b, 1, 2, 10, 6, 7); }));
  const auto rect = drawn([](B b) { fill_rect(b, 1, 2, 3, 3, 7); });
  EXPECT_EQ(rect[1], "005005005005");
  EXPECT_EQ(rect[2], "077750050050");
  EXPECT_EQ(rect[3], "577700500500");
  EXPECT_EQ(rect[4], "005005005005");
  const auto line = drawn([](B b) { draw_hline(b, 11, 0, 7, 9); });
  EXPECT_EQ(line[7], "999999999999");
}

TEST(BitmapLines, HorizontalLineClipsEndsOutsideTheBitmap) {
  struct Case {
    int x0, x1, y;
    const char* row;  // the row afterwards; null: nothing drawn anywhere
  };
  const Case cases[] = {
      {1, -1, 3, "770500500500"},  // an end left of the bitmap once ran 64 KB past the row
      {-5, 3, 3, "777700500500"}, {8, 40, 3, "500500507777"}, {-1, 20, 0, "777777777777"},
      {-9, -1, 3, nullptr},       {12, 30, 3, nullptr},       {0, 11, -1, nullptr},
      {0, 11, 8, nullptr},
  };
  const auto untouched = drawn([](Bitmap&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + ".." + std::to_string(c.x1) + " @" + std::to_string(c.y));
    auto want = untouched;
    if (c.row) want[c.y] = c.row;
    EXPECT_EQ(
        drawn([&](Bitmap& b) { draw_hline(b, int16_t(c.x0), int16_t(c.x1), int16_t(c.y), 7); }),
        want);
  }
}

TEST(BitmapRecolour, ClipsAndReplacesOnlyTheOldColour) {
  using B = Bitmap&;
  const auto inside = drawn([](B b) { recolour_rect(b, 2, 1, 6, 3, 8, 5); });
  EXPECT_EQ(inside[0], "500500500500");
  EXPECT_EQ(inside[1], "008008005005");
  EXPECT_EQ(inside[2], "050080050050");
  EXPECT_EQ(inside[3], "500800800500");
  EXPECT_EQ(drawn([](B b) { recolour_rect(b, 6, 3, 2, 1, 8, 5); }), inside);
  const auto untouched = drawn([](B) {});
  for (auto [x0, y0, x1, y1] : {std::array<int, 4>{-9, 0, -1, 7},
                                {0, -9, 11, -1},
                                {12, 0, 40, 7},
                                {0, 8, 11, 30},
                                {-100, -100, -50, -50}}) {
    EXPECT_EQ(drawn([&](B b) {
                recolour_rect(b, int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), 8, 5);
              }),
              untouched)
        << x0 << "," << y0 << " " << x1 << "," << y1;
  }
  const auto whole = drawn([](B b) { recolour_rect(b, -30, -30, 300, 300, 8, 5); });
  EXPECT_EQ(whole[7], "008008008008");
}

struct SpanCase {
  const char* row;
  int left, right;  // right < left: the row draws nothing
};

const SpanCase kSpans[] = {
    {"0055500", 2, 4},                     // one run inside the row
    {"0000000", 0, 6},                     // an empty row is the whole row
    {"5555555", 0, 6}, {"0005555", 3, 6},  // a run that reaches the end keeps the row's end
    {"5000000", 0, 0}, {"5505500", 3, 4},  // two runs: the last one wins
    {"5055555", 2, 0},  // the last run reaches the end after an earlier run ended
    {"0000005", 6, 6},
};

TEST(Overlay, SpansAndDrawing) {
  const int h = int(std::size(kSpans));
  TestBitmap picture(7, h, [](int x, int y) { return kSpans[y].row[x] - '0'; });
  CockpitOverlay overlay;
  static_cast<Bitmap&>(overlay) = picture;
  picture.pixels = nullptr;  // the overlay owns the buffers now
  picture.rows = nullptr;
  ASSERT_EQ(overlay_prepare(overlay, overlay), 0);
  for (int r = 0; r < h; ++r) {
    EXPECT_EQ(overlay.span_left[r], kSpans[r].left) << kSpans[r].row;
    EXPECT_EQ(overlay.span_right[r], kSpans[r].right) << kSpans[r].row;
  }
  TestBitmap dest(11, h + 3, 9);
  overlay_draw(overlay, dest, 2, 3);
  for (int r = 0; r < h; ++r) {
    std::string row;
    for (int x = 0; x < 11; ++x) row += char('0' + dest.at(x, r + 3));
    std::string want(11, '9');
    const SpanCase& c = kSpans[r];
    for (int x = c.left; x <= c.right; ++x) want[2 + x] = c.row[x];
    EXPECT_EQ(row, want) << c.row;
  }
  for (int r = 0; r < 3; ++r) EXPECT_EQ(dest.at(5, r), 9);
  overlay_free(&overlay);
  EXPECT_EQ(overlay.span_left, nullptr);
  EXPECT_EQ(overlay.pixels, nullptr);
  overlay_free(nullptr);
}

TEST(Overlay, TableFailureReleasesWhatWasTaken) {
  const long before = mem_live_blocks();
  TestBitmap picture(4, 4, pattern);
  for (long n : {1L, 2L}) {
    CockpitOverlay overlay;
    mem_fail_at(n);
    EXPECT_EQ(overlay_prepare(overlay, picture), -1) << n;
    mem_fail_at(0);
    EXPECT_EQ(overlay.span_left, nullptr);
  }
  EXPECT_EQ(mem_live_blocks(), before + 2);  // only the picture's own buffers
}

}  // namespace
