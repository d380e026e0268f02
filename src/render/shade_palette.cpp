// Shade palettes: ramp building, gradients and the two palettes of the render context.

#include "render/shade_palette.h"

#include <cstring>

// Indexed by ramp number. Components of 1 in the first row scale to 0 at every level, so ramp 0 is
// black throughout.
const uint8_t BASE_COLOURS[16][3] = {
    {1, 1, 1},   {0, 24, 36},  {0, 32, 0},   {0, 28, 16},  {36, 0, 0}, {16, 12, 16},
    {36, 28, 0}, {28, 28, 28}, {60, 60, 60}, {4, 40, 52},  {4, 48, 4}, {4, 44, 28},
    {52, 8, 8},  {28, 24, 28}, {52, 48, 4},  {48, 48, 48},
};

const uint8_t UI_PALETTE[UI_PALETTE_ENTRIES][3] = {
    {0, 0, 0}, {0, 28, 0}, {0, 40, 0}, {0, 63, 0}, {5, 34, 52}, {0, 24, 38}, {0, 4, 12},
};

const uint8_t RESERVED_COLOURS[RESERVED_COLOUR_COUNT][3] = {
    {0, 0, 0},   {0, 28, 0},  {0, 40, 0},  {0, 63, 0},  {63, 63, 0},
    {63, 63, 0}, {63, 63, 0}, {63, 63, 0}, {63, 63, 0}, {63, 63, 0},
    {63, 63, 0}, {63, 63, 0}, {63, 63, 0}, {63, 63, 0}, {63, 63, 0},
};

void build_shade_ramps(ShadePalette& out, const uint8_t colours[][3], int16_t ramps, int16_t start,
                       int16_t stop) {
  // More than 256 ramps would leave no level per ramp (and a division by zero).
  if (ramps <= 0 || ramps > PALETTE_ENTRIES) return;
  // When ramps does not divide 256 the tail stays unwritten: 3 ramps give 85 levels and leave
  // entry 255 alone.
  const int32_t levels = PALETTE_ENTRIES / ramps;
  // Intensity is a 16-bit fraction. For 128 to 255 over 16 levels the step is 2032, so h runs from
  // 32768 to 63248 and a component of 60 goes from 30 to 57.
  const int32_t step = ((stop - start) * 256) / levels;
  for (int32_t r = 0; r < ramps; ++r) {
    int32_t h = start * 256;
    for (int32_t j = 0; j < levels; ++j) {
      // Keeps the factor below one, so no component exceeds its base colour.
      if (h > 0xFFFF) h = 0xFFFF;
      uint8_t* entry = out.rgb + (r * levels + j) * 3;
      for (int c = 0; c < 3; ++c) entry[c] = static_cast<uint8_t>((colours[r][c] * h) >> 16);
      h += step;
    }
  }
  out.levels = static_cast<int16_t>(levels);
  out.ramp_count = ramps;
}

void palette_gradient(uint8_t rgb[PALETTE_ENTRIES * 3], int32_t first, int16_t count, uint8_t r0,
                      uint8_t g0, uint8_t b0, uint8_t r1, uint8_t g1, uint8_t b1) {
  if (count <= 0) return;
  const int32_t from[3] = {r0, g0, b0};
  const int32_t to[3] = {r1, g1, b1};
  int32_t acc[3], step[3];
  for (int c = 0; c < 3; ++c) {
    // Dividing by count, not count - 1, stops one step short of the end colour: 20 to 63 over 64
    // entries ends at 62, and a following gradient can start at 63 without repeating it.
    step[c] = ((to[c] - from[c]) * 65536) / count;
    acc[c] = from[c] * 65536;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t entry = first + i;
    // Entries outside the 256 of the palette are not written.
    if (entry >= 0 && entry < PALETTE_ENTRIES) {
      for (int c = 0; c < 3; ++c) rgb[entry * 3 + c] = static_cast<uint8_t>(acc[c] >> 16);
    }
    // Advances for skipped entries too, so a gradient that starts below 0 keeps its colours in
    // place.
    for (int c = 0; c < 3; ++c) acc[c] += step[c];
  }
}

static void write_reserved(ShadePalette& out) {
  std::memcpy(out.rgb, RESERVED_COLOURS, sizeof RESERVED_COLOURS);
}

void shade_palette_build_ramps16(ShadePalette& out) {
  std::memset(&out, 0, sizeof out);
  // Levels run from half the base colour up to about 0.965 of it (stop is never reached).
  build_shade_ramps(out, BASE_COLOURS, 16, 128, 255);
  // Must follow the ramps, since it replaces levels 0..14 of ramp 0; entry 15 keeps its black.
  write_reserved(out);
}

void shade_palette_build_ramp128(ShadePalette& out) {
  std::memset(&out, 0, sizeof out);
  // Equal ends make the step zero, a flat white.
  palette_gradient(out.rgb, 0, 128, 63, 63, 63, 63, 63, 63);
  palette_gradient(out.rgb, 128, 64, 20, 0, 0, 63, 0, 0);
  palette_gradient(out.rgb, 192, 64, 63, 0, 0, 63, 55, 55);
  // Set by hand because palette_gradient fills colours only. With 128 levels, colour 1 has base
  // 128 and so reaches the red half, 128..255.
  out.ramp_count = 1;
  out.levels = 128;
  write_reserved(out);
}
