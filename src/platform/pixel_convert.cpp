// The palette lookup conversion of each presented frame.
#include "platform/pixel_convert.h"

void pixel_build_lut(const uint8_t* palette6, uint32_t lut[256]) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* p = palette6 + 3 * i;
    // The top byte is a constant full alpha. A triple of 63, 0, 0 becomes 0xFFFF0000.
    lut[i] = 0xFF000000u | uint32_t{pixel_expand6(p[0])} << 16 |
             uint32_t{pixel_expand6(p[1])} << 8 | pixel_expand6(p[2]);
  }
}

void pixel_convert(const uint8_t* src, int width, int height, const uint32_t lut[256],
                   uint32_t* dst, int dst_pitch) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + y * width;
    // dst_pitch counts bytes, so the row offset is added to a byte pointer. Added to the uint32_t
    // pointer it would step four times too far.
    uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dst_pitch);
    int x = 0;
    for (; x + 8 <= width; x += 8) {  // eight at a time: the loads and stores pipeline well
      d[x] = lut[s[x]];
      d[x + 1] = lut[s[x + 1]];
      d[x + 2] = lut[s[x + 2]];
      d[x + 3] = lut[s[x + 3]];
      d[x + 4] = lut[s[x + 4]];
      d[x + 5] = lut[s[x + 5]];
      d[x + 6] = lut[s[x + 6]];
      d[x + 7] = lut[s[x + 7]];
    }
    // Takes the last width % 8 pixels of the row; a width of 320 leaves none.
    for (; x < width; ++x) d[x] = lut[s[x]];
  }
}
