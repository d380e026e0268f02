#pragma once
// An 8-bit drawing surface for the art maker, with the few shapes the picture scripts use.
// Everything is integer or exact double arithmetic, so a picture comes out the same on
// every build.

#include <cstddef>
#include <cstdint>
#include <vector>

struct Canvas {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  // Sets one pixel; pixels outside the canvas are ignored.
  void plot(int x, int y, uint8_t colour);
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Filled rectangle, corners inclusive in either order.
void canvas_rect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
// The rectangle's outline.
void canvas_frame(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
// A line from (x0, y0) to (x1, y1), both ends drawn.
void canvas_line(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
// A filled polygon: the pixels whose centres lie inside (even-odd rule).
void canvas_polygon(Canvas& c, const std::vector<int>& xy, uint8_t colour);
// The pixels within radius r of (cx, cy).
void canvas_disc(Canvas& c, int cx, int cy, int r, uint8_t colour);
// The pixels at distance r (rounded) from (cx, cy).
void canvas_ring(Canvas& c, int cx, int cy, int r, uint8_t colour);
// Every other pixel of the rectangle, in a checkerboard, for a dithered blend.
void canvas_dither(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
