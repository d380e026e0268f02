// Thumbnail cropping and scaling by area: a box filter over the picture's pixels, which
// works for shrinking and for enlarging alike; the pixels the object does not cover count
// as nothing.

#include "thumbnail.h"

#include <algorithm>
#include <cmath>

#include "platform/display.h"
#include "platform/pixel_convert.h"

namespace {

constexpr double PIXEL_HEIGHT = 1.2;  // a picture pixel's height as the window shows it

struct Box {
  int x = 0, y = 0, w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
};

// The smallest box holding every covered pixel; the whole picture when none is.
Box extent(const uint8_t* covered) {
  int x0 = SCREEN_WIDTH, y0 = SCREEN_HEIGHT, x1 = -1, y1 = -1;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (!covered[y * SCREEN_WIDTH + x]) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The part of source cell i (0-based) that the span [from, to) covers.
double overlap(double from, double to, int i) {
  const double lo = std::fmax(from, static_cast<double>(i));
  const double hi = std::fmin(to, static_cast<double>(i + 1));
  return hi > lo ? hi - lo : 0.0;
}

}  // namespace

std::vector<uint8_t> thumbnail_make(int size, const uint8_t* pixels, const uint8_t* covered,
                                    const uint8_t* palette) {
  double rgb[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) rgb[i][c] = pixel_expand6(palette[3 * i + c]);
  }
  const Box box = extent(covered);
  // The box's shape on the window, fitted into the square.
  const double fit = size / std::max<double>(box.w, box.h * PIXEL_HEIGHT);
  const int width = std::clamp(static_cast<int>(std::lround(box.w * fit)), 1, size);
  const int height = std::clamp(static_cast<int>(std::lround(box.h * PIXEL_HEIGHT * fit)), 1, size);
  const int left = (size - width) / 2, top = (size - height) / 2;
  const double sx = static_cast<double>(box.w) / width, sy = static_cast<double>(box.h) / height;
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4, 0);
  for (int ty = 0; ty < height; ++ty) {
    const double y0 = box.y + ty * sy, y1 = box.y + (ty + 1) * sy;
    for (int tx = 0; tx < width; ++tx) {
      const double x0 = box.x + tx * sx, x1 = box.x + (tx + 1) * sx;
      double sum[3] = {0, 0, 0}, part = 0, area = 0;
      for (int y = static_cast<int>(y0); y < SCREEN_HEIGHT && y < y1; ++y) {
        const double wy = overlap(y0, y1, y);
        for (int x = static_cast<int>(x0); x < SCREEN_WIDTH && x < x1; ++x) {
          const double w = wy * overlap(x0, x1, x);
          area += w;
          if (!covered[y * SCREEN_WIDTH + x]) continue;
          for (int c = 0; c < 3; ++c) sum[c] += w * rgb[pixels[y * SCREEN_WIDTH + x]][c];
          part += w;
        }
      }
      uint8_t* o = out.data() + (static_cast<size_t>(top + ty) * size + left + tx) * 4;
      if (part <= 0) continue;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::lround(sum[c] / part));
      o[3] = static_cast<uint8_t>(std::lround(255.0 * part / area));
    }
  }
  return out;
}
