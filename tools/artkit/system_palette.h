#pragma once
// The GEO system palette as the viewer shows it over .GEO objects: the interface colours
// in entries 0-6, yellow in 7-14, then the sixteen shade ramps. Pictures that must look
// the same over every object use entries 1-14 only.

#include <cstdint>

// The palette in the display's 6-bit components (0..63), 256 RGB triples.
void geo_system_palette(uint8_t rgb6[768]);
// The same palette in 8-bit components, expanded as the display does: (c << 2) | (c >> 4).
void geo_system_palette_8bit(uint8_t rgb8[768]);
