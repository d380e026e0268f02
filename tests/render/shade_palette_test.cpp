/*
 * Builds palettes with the ramp builders and compares chosen entries, three components of 0 to 63
 * each, with values worked out beforehand. The remaining tests cover refused ramp counts and
 * gradients that are empty or run past the last entry.
 */
#include "render/shade_palette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Entry {
  int index;
  int r, g, b;
};

void expect_entries(const ShadePalette& p, std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(p.rgb[e.index * 3 + 0], e.r);
    EXPECT_EQ(p.rgb[e.index * 3 + 1], e.g);
    EXPECT_EQ(p.rgb[e.index * 3 + 2], e.b);
  }
}

// Ramp k starts at entry 16 * k, so 128 and 143 are the ends of ramp 8. Entries 0 to 15 hold fixed
// colours where ramp 0 would lie.
TEST(ShadePalette, SixteenRampsOverTheReservedColours) {
  ShadePalette p;
  shade_palette_build_ramps16(p);
  EXPECT_EQ(p.ramp_count, 16);
  EXPECT_EQ(p.levels, 16);
  expect_entries(p, {{128, 30, 30, 30},
                     {143, 57, 57, 57},
                     {64, 18, 0, 0},
                     {79, 34, 0, 0},
                     {16, 0, 12, 18},
                     {15, 0, 0, 0},
                     {0, 0, 0, 0},
                     {3, 0, 63, 0},
                     {14, 63, 63, 0},
                     {255, 46, 46, 46}});
}

// Red climbs from 20 to 63 over 64 levels, then green and blue rise. Entry 160 is level 32: 20 +
// 43 * 32 / 64 = 41.5, cut to 41.
TEST(ShadePalette, OneRampOf128AboveWhite) {
  ShadePalette p;
  shade_palette_build_ramp128(p);
  EXPECT_EQ(p.ramp_count, 1);
  EXPECT_EQ(p.levels, 128);
  expect_entries(p, {{128, 20, 0, 0},
                     {129, 20, 0, 0},
                     {160, 41, 0, 0},
                     {191, 62, 0, 0},
                     {192, 63, 0, 0},
                     {224, 63, 27, 27},
                     {255, 63, 54, 54},
                     {1, 0, 28, 0},
                     {14, 63, 63, 0}});
  for (int i = 15; i < 128; ++i) expect_entries(p, {{i, 63, 63, 63}});
}

TEST(ShadePalette, RampCountsOutsideOneTo256LeaveThePaletteAlone) {
  for (int16_t ramps : {0, -1, 257}) {
    ShadePalette p;
    std::memset(&p, 0x5A, sizeof p);
    build_shade_ramps(p, BASE_COLOURS, ramps, 128, 255);
    EXPECT_EQ(p.rgb[0], 0x5A);
    // levels still holds two fill bytes, so nothing was stored in it.
    EXPECT_EQ(p.levels, 0x5A5A);
  }
}

TEST(ShadePalette, OneRampHas256Levels) {
  const uint8_t white[1][3] = {{63, 63, 63}};
  ShadePalette p{};
  build_shade_ramps(p, white, 1, 0, 256);
  EXPECT_EQ(p.levels, 256);
  EXPECT_EQ(p.ramp_count, 1);
  // Level 128 is 63 * 128 / 256 = 31.5, cut to 31; level 255 gives 62, so full white is not
  // reached.
  expect_entries(p, {{0, 0, 0, 0}, {128, 31, 31, 31}, {255, 62, 62, 62}});
}

TEST(ShadePalette, GradientStopsOneStepShortAndStaysInThePalette) {
  uint8_t rgb[768] = {};
  // Entry 255 is step 5 of 10, hence 30; the four steps after it have no room in the array.
  palette_gradient(rgb, 250, 10, 0, 0, 0, 60, 60, 60);  // runs past entry 255
  EXPECT_EQ(rgb[250 * 3], 0);
  EXPECT_EQ(rgb[255 * 3], 30);
  palette_gradient(rgb, 0, 0, 1, 1, 1, 2, 2, 2);  // no entries: no division by zero
  EXPECT_EQ(rgb[0], 0);
}

}  // namespace
