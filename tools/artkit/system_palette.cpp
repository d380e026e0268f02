// The GEO system palette, from the renderer's own ramps and the interface colours.

#include "system_palette.h"

#include <cstring>

#include "render/shade_palette.h"

void geo_system_palette(uint8_t rgb6[768]) {
  ShadePalette palette;
  shade_palette_build_ramps16(palette);
  std::memcpy(rgb6, palette.rgb, 768);
  std::memcpy(rgb6, UI_PALETTE, sizeof UI_PALETTE);
}

void geo_system_palette_8bit(uint8_t rgb8[768]) {
  geo_system_palette(rgb8);
  for (int i = 0; i < 768; ++i) rgb8[i] = uint8_t((rgb8[i] << 2) | (rgb8[i] >> 4));
}
