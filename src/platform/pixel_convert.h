#pragma once
// Conversion of the 8-bit picture to 32-bit XRGB pixels through a 256-entry lookup
// built from the 6-bit palette: each component c becomes (c << 2) | (c >> 4), so 0
// stays 0 and 63 becomes 255.

#include <cstdint>

// One 6-bit component as 8 bits (the bits above 6 are ignored).
inline uint8_t pixel_expand6(uint8_t c) {
  c &= 63;
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}
// Builds lut[i] = 0xFFRRGGBB from 256 triples of 6-bit components.
void pixel_build_lut(const uint8_t* palette6, uint32_t lut[256]);
// Converts width x height indices (rows without gaps) into rows of dst_pitch bytes.
void pixel_convert(const uint8_t* src, int width, int height, const uint32_t lut[256],
                   uint32_t* dst, int dst_pitch);
