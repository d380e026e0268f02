// Thumbnail scaling by area: a box filter over the source pixels, which works for shrinking
// (the usual 128 and 256) and for enlarging alike.

#include "thumbnail.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/pixel_convert.h"

namespace {

// The part of source cell i (0-based) that the span [from, to) covers.
double overlap(double from, double to, int i) {
  const double lo = std::fmax(from, static_cast<double>(i));
  const double hi = std::fmin(to, static_cast<double>(i + 1));
  return hi > lo ? hi - lo : 0.0;
}

}  // namespace

int thumbnail_write(const char* path, int size, const uint8_t* pixels, const uint8_t* palette) {
  // 4:3 as the window shows the picture: the width fills the square, the height is 3/4 of it.
  const int width = size, height = std::max(1, static_cast<int>(std::lround(size * 0.75)));
  double rgb[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      rgb[i][c] = pixel_expand6(palette[3 * i + c]);  // as the display widens them
    }
  }
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  const double sx = static_cast<double>(SCREEN_WIDTH) / width,
               sy = static_cast<double>(SCREEN_HEIGHT) / height;
  for (int ty = 0; ty < height; ++ty) {
    const double y0 = ty * sy, y1 = (ty + 1) * sy;
    for (int tx = 0; tx < width; ++tx) {
      const double x0 = tx * sx, x1 = (tx + 1) * sx;
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int y = static_cast<int>(y0); y < SCREEN_HEIGHT && y < y1; ++y) {
        const double wy = overlap(y0, y1, y);
        for (int x = static_cast<int>(x0); x < SCREEN_WIDTH && x < x1; ++x) {
          const double w = wy * overlap(x0, x1, x);
          const double* colour = rgb[pixels[y * SCREEN_WIDTH + x]];
          for (int c = 0; c < 3; ++c) sum[c] += w * colour[c];
          weight += w;
        }
      }
      uint8_t* o = out.data() + (static_cast<size_t>(ty) * width + tx) * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::lround(sum[c] / weight));
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, out.data(), 0, nullptr) ? 0 : -1;
}
