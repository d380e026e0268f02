// zolt-platform-demo: opens the display and shows a test pattern (every palette
// colour, a one-pixel frame, a circle that is round only at the 4:3 shape, and the
// pointer as a cross) until Escape. Useful to check scaling, filters and input.
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/session.h"

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;
uint8_t pixels[W * H];

void set_palette() {
  uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) {  // six ramps of 40 and a grey ramp
    int ramp = i / 40, level = (i % 40) * 63 / 39;
    static const int mask[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                   {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    for (int k = 0; k < 3; ++k) rgb[3 * i + k] = static_cast<uint8_t>(mask[ramp][k] * level);
  }
  rgb[0] = rgb[1] = rgb[2] = 0;
  rgb[765] = rgb[766] = rgb[767] = 63;
  palette_write(rgb, 0, 256);
}

void draw_pattern(int px, int py, int frame) {
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) pixels[y * W + x] = static_cast<uint8_t>((y / 12) * 16 + x / 20);
  }
  for (int x = 0; x < W; ++x) pixels[x] = pixels[(H - 1) * W + x] = 255;
  for (int y = 0; y < H; ++y) pixels[y * W] = pixels[y * W + W - 1] = 255;
  for (int y = 0; y < H; ++y) {  // a circle of radius 80 as it appears on a 4:3 screen
    for (int x = 0; x < W; ++x) {
      double dx = x - 159.5, dy = (y - 99.5) * 1.2, d = dx * dx + dy * dy;
      if (d > 78 * 78 && d < 80 * 80) pixels[y * W + x] = 255;
    }
  }
  for (int i = -6; i <= 6; ++i) {
    if (px + i >= 0 && px + i < W) pixels[py * W + px + i] = 255;
    if (py + i >= 0 && py + i < H) pixels[(py + i) * W + px] = 255;
  }
  pixels[(frame / 4) % W] = 0;  // a moving gap shows the pacing
}

}  // namespace

int main() {
  if (platform_init() < 0) return 1;
  if (mouse_reset() == 0) mouse_set_range(0, 0, 639, 199);
  set_video_mode(VIDEO_MODE_320X200);
  set_palette();
  Bitmap frame;
  frame.width = W;
  frame.height = H;
  frame.bits_per_pixel = 8;
  frame.pixels = pixels;
  for (;;) {
    uint32_t number = platform_frame_begin();
    if (key_available()) {
      int key = key_read();
      if (key == KEY_ESCAPE) break;
      if (key == 0) key = 256 + key_read();
      std::printf("key %d\n", key);
      std::fflush(stdout);
    }
    int16_t x = 0, y = 0;
    mouse_read(nullptr, &x, &y);
    draw_pattern(x >> 1, y, static_cast<int>(number));
    present_frame(frame);
  }
  set_video_mode(VIDEO_MODE_TEXT);
  platform_shutdown();
  return 0;
}
