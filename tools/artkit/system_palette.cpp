// The GEO system palette, from the renderer's own ramps and the interface colours.

#include "system_palette.h"

#include <cstring>

#include "render/shade_palette.h"

namespace {

// The colours the viewer programs over entries 0-6 after every load: black, three
// greens, and the menu's lit edge, face and shadow.
constexpr uint8_t INTERFACE_COLOURS[7][3] = {
    {0, 0, 0}, {0, 28, 0}, {0, 40, 0}, {0, 63, 0}, {5, 34, 52}, {0, 24, 38}, {0, 4, 12},
};

}  // namespace

void geo_system_palette(uint8_t rgb6[768]) {
  ShadePalette palette;
  shade_palette_build_ramps16(palette);
  std::memcpy(rgb6, palette.rgb, 768);
  std::memcpy(rgb6, INTERFACE_COLOURS, sizeof INTERFACE_COLOURS);
}

void geo_system_palette_8bit(uint8_t rgb8[768]) {
  geo_system_palette(rgb8);
  for (int i = 0; i < 768; ++i) rgb8[i] = uint8_t((rgb8[i] << 2) | (rgb8[i] >> 4));
}
