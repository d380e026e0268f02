#pragma once
// The shade palettes: the 256-entry display palette organised as colour ramps, darkest
// level first. A polygon's colour picks the ramp, its shading picks the level.

#include <cstdint>

constexpr int PALETTE_ENTRIES = 256;
constexpr int RESERVED_COLOUR_COUNT = 15;

struct ShadePalette {
  int16_t ramp_count;
  int16_t levels;
  uint8_t rgb[PALETTE_ENTRIES * 3];
};

// The base colours of the sixteen ramps used with .GEO objects.
extern const uint8_t BASE_COLOURS[16][3];
// The interface colours, programmed over display entries 0..6 after every object load
// (black, three greens, the menu's lit edge, face and shadow); the shade palettes keep theirs.
constexpr int UI_PALETTE_ENTRIES = 7;
extern const uint8_t UI_PALETTE[UI_PALETTE_ENTRIES][3];
// Written over entries 0..14 of both shade palettes.
extern const uint8_t RESERVED_COLOURS[RESERVED_COLOUR_COUNT][3];

// Fills `out` with one ramp per base colour, from intensity start/256 up toward stop/256.
void build_shade_ramps(ShadePalette& out, const uint8_t colours[][3], int16_t ramps, int16_t start,
                       int16_t stop);
// Fills entries first .. first + count - 1 with a linear ramp from (r0,g0,b0) toward (r1,g1,b1).
void palette_gradient(uint8_t rgb[PALETTE_ENTRIES * 3], int32_t first, int16_t count, uint8_t r0,
                      uint8_t g0, uint8_t b0, uint8_t r1, uint8_t g1, uint8_t b1);
// The palette of .GEO objects: 16 ramps of 16 levels over the reserved colours.
void shade_palette_build_ramps16(ShadePalette& out);
// The palette of .GEM objects: white up to 127, one red ramp of 128 levels above.
void shade_palette_build_ramp128(ShadePalette& out);
