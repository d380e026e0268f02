/*
 * Checks text drawing pixel by pixel against pictures computed without the drawing code. The
 * fixture writes a generated strip of 95 glyph cells as a PCX file and loads it before each test;
 * expect_glyph then works out from the same generator, ink, which pixels a glyph must set. Most
 * drawing tests compare the whole buffer of a Dest, so a stray pixel fails as surely as a missing
 * one.
 */
#include "gfx2d/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/bitmap.h"
#include "gfx2d/pcx_builder.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 570 x 7 strip whose every cell, the blank one included, has its own pattern, so any
// mix-up of cells shows. Ink pixels take many values: all of them draw.
uint8_t ink(int k, int c, int r) {
  // k + 1 keeps cell 0 from hashing to 0, which would leave it without ink.
  uint64_t z = uint64_t(k + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
  z ^= z >> 29;
  // Bit c + 6 * r decides the pixel, at most 5 + 6 * 6 = 41 and so inside the 64 bits. Ink is 1 to
  // 255, never the 0 of an empty pixel.
  return (z >> (c + 6 * r)) & 1 ? uint8_t(1 + (k * 37 + c * 11 + r) % 255) : 0;
}

Bytes strip_pixels(int gw, int gh) {
  Bytes p(size_t(95) * gw * gh);
  for (int r = 0; r < gh; ++r)
    for (int x = 0; x < 95 * gw; ++x) p[size_t(r) * 95 * gw + x] = ink(x / gw, x % gw, r);
  return p;
}

class FontTest : public testing::Test {
 protected:
  ScratchDir dir;
  Font font;
  void SetUp() override {
    write_file("font6x7.pcx", pcx_file(PcxHeader{570, 7}, strip_pixels(6, 7)));
    ASSERT_EQ(font_load(font, "font6x7.pcx"), 0);
  }
  void TearDown() override { bitmap_free(&font); }
};

struct Dest : Bitmap {
  // The fill differs from the text colours the tests use, so an untouched pixel can't pass for a
  // drawn one.
  Dest(int w, int h, uint8_t fill = 50) {
    bitmap_alloc(*this, uint16_t(w), uint16_t(h), 8, nullptr);
    std::fill(pixels, pixels + w * h, fill);
  }
  ~Dest() { bitmap_free(this); }
  Bytes all() const { return {pixels, pixels + width * height}; }
};

// Cell k drawn with its top-left corner at (x, y), pixels outside the picture left out.
void expect_glyph(Bytes& out, const Bitmap& d, int k, int x, int y, uint8_t colour) {
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 6; ++c) {
      const int px = x + c, py = y + r;
      if (px >= 0 && py >= 0 && px < d.width && py < d.height && ink(k, c, r))
        out[size_t(py) * d.width + px] = colour;
    }
}

TEST_F(FontTest, LoadsTheStrip) {
  EXPECT_EQ(font.width, 570);
  EXPECT_EQ(font.glyph_width, 6);
  EXPECT_EQ(font.glyph_height, 7);
  EXPECT_EQ(font.y_offset, 0);
}

TEST_F(FontTest, LoadFailures) {
  const long blocks = mem_live_blocks();
  Font other;
  EXPECT_EQ(font_load(other, "none.pcx"), -1);
  mem_fail_at(2);  // the row table
  EXPECT_EQ(font_load(other, "font6x7.pcx"), -1);
  mem_fail_at(0);
  EXPECT_EQ(other.pixels, nullptr);
  EXPECT_EQ(other.glyph_width, 0);
  EXPECT_EQ(mem_live_blocks(), blocks);
  // Cell sizes come from the picture: width / 95, the height's low 8 bits.
  write_file("tall.pcx", pcx_file(PcxHeader{95 * 9 + 94, 300}, Bytes(949 * 300, 1)));
  // 949 / 95 leaves 94 columns over, the largest remainder that still gives 9.
  ASSERT_EQ(font_load(other, "tall.pcx"), 0);
  EXPECT_EQ(other.glyph_width, 9);
  EXPECT_EQ(other.glyph_height, 300 - 256);
  bitmap_free(&other);
}

struct TextCase {
  const char* what;
  int x, y;
  std::string text;
  std::vector<std::pair<int, int>> glyphs;  // cell and column of each glyph drawn
};

TEST_F(FontTest, DrawsClippedText) {
  // A cell is the byte minus 32: 'H' is 72, cell 40. At x = 313 the second glyph starts at 319 and
  // shows one column. At 314 nothing is drawn, though columns 314 to 319 would hold a glyph: a
  // start needs x + 6 below 320.
  const TextCase cases[] = {
      {"plain", 0, 0, "Hi!", {{40, 0}, {73, 6}, {1, 12}}},
      {"the last start that fits", 313, 20, "ABC", {{33, 313}, {34, 319}}},
      {"one column further: nothing", 314, 20, "ABC", {}},
      {"start left of the picture", -4, 30, "xy", {{88, -4}, {89, 2}}},
      {"above the top", 100, -3, "Tq", {{52, 100}, {81, 106}}},
      {"below the bottom", 100, 196, "Tq", {{52, 100}, {81, 106}}},
      {"wholly above", 0, -7, "A", {}},
      {"control bytes are the blank cell",
       50,
       50,
       "a\n\tb\x01\x1f",
       {{65, 50}, {0, 56}, {0, 62}, {66, 68}, {0, 74}, {0, 80}}},
      {"bytes above 126 are the last cell",
       50,
       60,
       "~\x7f\xc8\xff",
       {{94, 50}, {94, 56}, {94, 62}, {94, 68}}},
      {"a space", 60, 70, " ", {{0, 60}}},
  };
  for (const TextCase& c : cases) {
    Dest d(320, 200);
    Bytes expected = d.all();
    for (auto [cell, x] : c.glyphs) expect_glyph(expected, d, cell, x, c.y, 3);
    draw_text(font, d, int16_t(c.x), int16_t(c.y), c.text.c_str(), 3);
    EXPECT_EQ(d.all(), expected) << c.what;
  }
}

TEST_F(FontTest, SecondColourReplacesOnlyGlyphPixels) {
  Dest d(64, 16);
  draw_text(font, d, 2, 3, "Wow", 3);
  draw_text(font, d, 2, 3, "Wow", 9);
  Bytes expected(64 * 16, 50);
  for (int i = 0; i < 3; ++i) expect_glyph(expected, d, "Wow"[i] - 32, 2 + 6 * i, 3, 9);
  EXPECT_EQ(d.all(), expected);
}

TEST_F(FontTest, YOffsetRaisesText) {
  Dest a(40, 20), b(40, 20);
  draw_text(font, a, 1, 2, "ok", 5);
  font.y_offset = 4;
  // Row 6 less the offset 4 is row 2, where the first picture has its text.
  draw_text(font, b, 1, 6, "ok", 5);
  EXPECT_EQ(a.all(), b.all());
}

TEST_F(FontTest, FormattedTextIsCutAt1023Characters) {
  Dest small(80, 10), plain(80, 10);
  draw_textf(font, small, 0, 0, 4, "%d-%s%%", 42, "ab");
  draw_text(font, plain, 0, 0, "42-ab%", 4);
  EXPECT_EQ(small.all(), plain.all());
  // 1030 characters: the last seven never reach the picture.
  Dest wide(6300, 8, 0);
  // All 1030 glyphs would end at column 6180 of 6300, so clipping can't be what hides the last
  // seven.
  const std::string text = std::string(1023, '#') + "ABCDEFG";
  draw_textf(font, wide, 0, 0, 7, "%s", text.c_str());
  Dest cut(6300, 8, 0);
  draw_text(font, cut, 0, 0, std::string(1023, '#').c_str(), 7);
  EXPECT_EQ(wide.all(), cut.all());
}

TEST_F(FontTest, GlyphCellsNeverReadOutsideTheStrip) {
  Dest d(40, 20, 0);
  // Column 566 is column 2 of cell 94, which starts at 94 * 6 = 564. Four columns (570 - 566) and
  // four rows (7 - 3) are left, so the 30 x 30 request is cut to 4 x 4.
  blit_glyph(font, 566, 3, d, 0, 0, 30, 30, 1);  // wider and taller than what is left
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.pixels[r * 40 + c] != 0, ink(94, 2 + c, 3 + r) != 0);
  EXPECT_EQ(d.pixels[4 * 40], 0);
  EXPECT_EQ(d.pixels[4], 0);
  const Bytes before = d.all();
  blit_glyph(font, 600, 0, d, 0, 0, 6, 7, 1);  // a cell beyond the strip
  // A negative source column draws nothing, though part of the requested cell would lie in the
  // strip.
  blit_glyph(font, -1, 0, d, 10, 0, 6, 7, 1);
  blit_glyph(font, 0, 8, d, 10, 0, 6, 7, 1);
  EXPECT_EQ(d.all(), before);
}

TEST(Font, EmptyFontDrawsNothing) {
  Font empty;
  Dest d(20, 20);
  draw_text(empty, d, 0, 0, "abc", 1);
  EXPECT_EQ(d.all(), Bytes(400, 50));
}

}  // namespace
