// Lines and polygon outlines, one pixel per whole 16 units of the longer extent plus one.

#include <cstdlib>
#include <utility>

#include "render/fill.h"

void draw_line(Bitmap& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  const int32_t dx = std::abs(x1 - x0);
  const int32_t dy = std::abs(y1 - y0);
  if (dy > dx) {
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t steps = (dy + 16) >> 4;
    const int32_t slope = ((x1 - x0) * 65536) / (dy + 16);
    int32_t x = x0 * 4096;
    uint8_t* row = target.rows[y0 >> 4];
    for (int32_t i = 0; i < steps; ++i) {
      row[x >> 16] = colour;
      row += target.width;
      x += slope;
    }
  } else {
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t steps = (dx + 16) >> 4;
    const int32_t slope = ((y1 - y0) * 65536) / (dx + 16);
    int32_t y = y0 * 4096;
    int32_t column = x0 >> 4;
    for (int32_t i = 0; i < steps; ++i) {
      target.rows[y >> 16][column] = colour;
      ++column;
      y += slope;
    }
  }
}

void draw_outline(Bitmap& target, const ClipPolygon& polygon) {
  const uint8_t colour = static_cast<uint8_t>(polygon.vertices[0].value);
  const int n = polygon.count;
  const ClipVertex* v = polygon.vertices;
  if (n >= 3) draw_line(target, v[0].x, v[0].y, v[n - 1].x, v[n - 1].y, colour);
  for (int i = 0; i + 1 < n; ++i) draw_line(target, v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, colour);
}
