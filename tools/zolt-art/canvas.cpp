// Shapes for the art maker.

#include "canvas.h"

#include <algorithm>
#include <cstdlib>

// Shapes are drawn by calling plot once per pixel, directly or through canvas_line. Its bounds
// test is the only clipping, so coordinates may lie partly or wholly outside the canvas. A later
// shape overwrites the pixels of an earlier one. Apart from canvas_polygon, which scans the
// canvas, the loops also walk the pixels that plot drops, so their cost follows the coordinates
// given.
void Canvas::plot(int x, int y, uint8_t colour) {
  if (x >= 0 && y >= 0 && x < width && y < height)
    pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
}

void canvas_rect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) c.plot(x, y, colour);
}

void canvas_frame(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  canvas_line(c, x0, y0, x1, y0, colour);
  canvas_line(c, x0, y1, x1, y1, colour);
  canvas_line(c, x0, y0, x0, y1, colour);
  canvas_line(c, x1, y0, x1, y1, colour);
}

void canvas_line(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Since dy is negative, error weighs the steps taken in x against those in y. From (0, 0) to (2,
  // 1) it starts at 2 - 1 = 1 and the pixels are (0, 0), (1, 1), (2, 1).
  int error = dx + dy;
  for (;;) {
    c.plot(x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    // Both tests use the value from before either step, so one pass can move in x and y together,
    // a diagonal step.
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void canvas_polygon(Canvas& c, const std::vector<int>& xy, uint8_t colour) {
  const size_t n = xy.size() / 2;
  for (int y = 0; y < c.height; ++y) {
    // Crossings of the row's centre line, in doubled coordinates to stay exact.
    const long cy2 = 2L * y + 1;
    std::vector<double> crossings;
    for (size_t i = 0; i < n; ++i) {
      const long ax = xy[2 * i], ay = xy[2 * i + 1];
      const long bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
      // cy2 is odd and the doubled ends are even, so no vertex lies on the centre line. Horizontal
      // edges are skipped here, which keeps the divisor below from being zero.
      if ((2 * ay <= cy2) == (2 * by <= cy2)) continue;
      crossings.push_back(double(ax) +
                          double(bx - ax) * double(cy2 - 2 * ay) / double(2 * (by - ay)));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
      for (int x = 0; x < c.width; ++x)
        if (x + 0.5 >= crossings[k] && x + 0.5 < crossings[k + 1]) c.plot(x, y, colour);
  }
}

void canvas_disc(Canvas& c, int cx, int cy, int r, uint8_t colour) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) c.plot(x, y, colour);
}

void canvas_ring(Canvas& c, int cx, int cy, int r, uint8_t colour) {
  for (int y = cy - r - 1; y <= cy + r + 1; ++y)
    for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
      // Comparing 4d² with (2r - 1)² and (2r + 1)² tests r - 0.5 <= d < r + 0.5 in integers. For r
      // = 2 the range is 9 to 24: offset (2, 1) gives 20 and is drawn, (1, 1) gives 8 and is not.
      // With r = 0 nothing is drawn.
      const long d4 = 4L * ((x - cx) * (x - cx) + (y - cy) * (y - cy));
      if (d4 >= long(2 * r - 1) * (2 * r - 1) && d4 < long(2 * r + 1) * (2 * r + 1))
        c.plot(x, y, colour);
    }
}

void canvas_dither(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // The parity comes from canvas coordinates, not from the corner, so neighbouring dithers join
  // without a seam.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if ((x + y) % 2 == 0) c.plot(x, y, colour);
}
