// Lines and polygon outlines, one pixel per whole 16 units of the longer extent plus one.

#include <cstdlib>
#include <utility>

#include "render/fill.h"

namespace {

// A banded line walks every step and writes the pixels of its band only: lines are few and
// at most 321 pixels long.
template <bool Banded>
void line(Bitmap& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour,
          RowBand band) {
  // The band is half-open, so two bands that meet at a row never both write it. With Banded false
  // the test is constant and the band is ignored.
  auto in_band = [band](int32_t row) {
    return !Banded || (row >= band.first_row && row < band.end_row);
  };
  const int32_t dx = std::abs(x1 - x0);
  const int32_t dy = std::abs(y1 - y0);
  if (dy > dx) {
    // Starting from the smaller coordinate gives the same pixels whichever end is passed first.
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t steps = (dy + 16) >> 4;
    // Pixels per row in 16.16. From x 0 to 32 with dy 80, slope is 21845 and the sixth and last
    // row lands in column 1.
    const int32_t slope = ((x1 - x0) * 65536) / (dy + 16);
    int32_t x = x0 * 4096;
    // Nothing is clipped here, so both ends must lie inside the target. Stepping by width also
    // needs the rows to be contiguous.
    uint8_t* row = target.rows[y0 >> 4];
    for (int32_t i = 0; i < steps; ++i) {
      if (in_band((y0 >> 4) + i)) row[x >> 16] = colour;
      row += target.width;
      x += slope;
    }
  } else {
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t steps = (dx + 16) >> 4;
    // Equal ends arrive here with dx 0: the added 16 keeps the divisor above zero and yields one
    // step, a single pixel.
    const int32_t slope = ((y1 - y0) * 65536) / (dx + 16);
    int32_t y = y0 * 4096;
    int32_t column = x0 >> 4;
    for (int32_t i = 0; i < steps; ++i) {
      if (in_band(y >> 16)) target.rows[y >> 16][column] = colour;
      ++column;
      y += slope;
    }
  }
}

template <bool Banded>
void outline(Bitmap& target, const ClipVertex* v, int32_t n, uint8_t colour, RowBand band) {
  // The closing edge; with two vertices it would only retrace the single edge. Fewer than two
  // vertices draw nothing.
  if (n >= 3) line<Banded>(target, v[0].x, v[0].y, v[n - 1].x, v[n - 1].y, colour, band);
  for (int32_t i = 0; i + 1 < n; ++i) {
    line<Banded>(target, v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, colour, band);
  }
}

}  // namespace

void draw_line(Bitmap& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  line<false>(target, x0, y0, x1, y1, colour, {});
}

void draw_outline(Bitmap& target, const ClipPolygon& polygon) {
  draw_outline(target, polygon.vertices, polygon.count,
               static_cast<uint8_t>(polygon.vertices[0].value));
}

void draw_outline(Bitmap& target, const ClipVertex* vertices, int32_t count, uint8_t colour) {
  outline<false>(target, vertices, count, colour, {});
}

// Each call walks the whole outline, so bands that together cover the target give the same pixels
// as draw_outline.
void draw_outline_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, uint8_t colour,
                       RowBand band) {
  outline<true>(target, vertices, count, colour, band);
}
