// The VGA's default 256-colour palette, rebuilt from the way its BIOS lays it out, so
// that a picture shown before the program programs its own colours looks as it did.
#include "platform/vga_palette.h"

namespace {

constexpr int HUES = 24;  // four steps along each of the six edges of the colour hexagon
constexpr int HUE_GROUPS = 9;
constexpr int HUE_FIRST = 32;

// The grey ramp of entries 16 to 31: even to the eye rather than in DAC steps.
constexpr uint8_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five component levels of each hue group, from the weakest to the strongest: the
// groups go high, medium and low saturation at full value (63), then the same at
// medium (28) and low (16) value.
constexpr uint8_t LEVELS[HUE_GROUPS][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

void set_rgb(uint8_t* p, int red, int green, int blue) {
  p[0] = static_cast<uint8_t>(red);
  p[1] = static_cast<uint8_t>(green);
  p[2] = static_cast<uint8_t>(blue);
}

// The CGA colours: bits 2, 1 and 0 add two thirds of red, green and blue, bit 3 a third
// of all three; colour 6 is brown, its green halved.
void cga_colour(int i, uint8_t* rgb) {
  const int bright = (i & 8) ? 21 : 0;
  set_rgb(rgb, ((i & 4) ? 42 : 0) + bright, i == 6 ? 21 : ((i & 2) ? 42 : 0) + bright,
          ((i & 1) ? 42 : 0) + bright);
}

// Red's level (0..4) at hue step s: it rises from blue to magenta, holds through red to
// yellow and falls towards green. Green and blue follow the same shape a third of the
// circle later and earlier.
int red_step(int s) {
  s = ((s % HUES) + HUES) % HUES;
  if (s <= 4) return s;
  if (s <= 12) return 4;
  if (s <= 16) return 16 - s;
  return 0;
}

}  // namespace

void vga_default_palette(uint8_t rgb[VGA_PALETTE_BYTES]) {
  for (int i = 0; i < 16; ++i) cga_colour(i, rgb + 3 * i);
  for (int i = 0; i < 16; ++i) set_rgb(rgb + 3 * (16 + i), GREYS[i], GREYS[i], GREYS[i]);
  for (int g = 0; g < HUE_GROUPS; ++g) {
    for (int s = 0; s < HUES; ++s) {
      set_rgb(rgb + 3 * (HUE_FIRST + g * HUES + s), LEVELS[g][red_step(s)],
              LEVELS[g][red_step(s - 8)], LEVELS[g][red_step(s + 8)]);
    }
  }
  for (int i = HUE_FIRST + HUE_GROUPS * HUES; i < 256; ++i) set_rgb(rgb + 3 * i, 0, 0, 0);
}
