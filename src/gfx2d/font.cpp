// The bitmap font and text drawing: glyph cells are one-bit masks drawn in the caller's
// colour, clipped at the destination's edges like any other copy.

#include "gfx2d/font.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "gfx2d/bitmap.h"
#include "gfx2d/pcx.h"

namespace {

constexpr int TEXTF_BUFFER_BYTES = 1024;

// Bytes below the printable range show the blank cell, bytes above it the last cell.
int glyph_cell(unsigned char c) {
  if (c < 32) return 0;
  if (c > 126) return FONT_GLYPH_COUNT - 1;
  return c - 32;
}

}  // namespace

int font_load(Font& font, const char* name) {
  uint8_t* pixels = nullptr;
  uint16_t width = 0, height = 0;
  uint8_t depth = 0;
  if (load_pcx(name, &pixels, &width, &height, &depth, nullptr) != 0) return -1;
  if (bitmap_alloc(font, width, height, depth, pixels) != 0) return -1;
  font.glyph_width = uint8_t(width / FONT_GLYPH_COUNT);
  font.glyph_height = uint8_t(height);
  return 0;
}

void draw_text(const Font& font, Bitmap& dest, int16_t x, int16_t y, const char* text,
               uint8_t colour) {
  const int top = y - font.y_offset;
  int left = x;
  // The first glyph must fit wholly left of the last column, or nothing is drawn.
  if (left + font.glyph_width >= dest.width) return;
  for (const char* p = text; *p; ++p) {
    blit_glyph(font, glyph_cell(static_cast<unsigned char>(*p)) * font.glyph_width, 0, dest, left,
               top, font.glyph_width, font.glyph_height, colour);
    left += font.glyph_width;
    if (left >= dest.width) break;
  }
}

void draw_textf(const Font& font, Bitmap& dest, int16_t x, int16_t y, uint8_t colour,
                const char* format, ...) {
  char text[TEXTF_BUFFER_BYTES];
  va_list args;
  va_start(args, format);
  // Longer output is cut at the buffer's end.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  draw_text(font, dest, x, y, text, colour);
}

void blit_glyph(const Font& font, int sx, int sy, Bitmap& dest, int x, int y, int w, int h,
                uint8_t colour) {
  if (!font.rows || !dest.rows || sx < 0 || sy < 0) return;
  // Never read beyond the font picture, whatever cell is asked for.
  w = std::min(w, font.width - sx);
  h = std::min(h, font.height - sy);
  if (w <= 0 || h <= 0) return;
  if (y < 0) {
    h += y;
    if (h <= 0) return;
    sy -= y;
    y = 0;
  }
  if (x < 0) {
    w += x;
    if (w <= 0) return;
    sx -= x;
    x = 0;
  }
  if (x + w >= dest.width) {
    w = dest.width - x;
    if (w <= 0) return;
  }
  if (y + h >= dest.height) {
    h = dest.height - y;
    if (h <= 0) return;
  }
  for (int r = 0; r < h; ++r) {
    const uint8_t* from = font.rows[sy + r] + sx;
    uint8_t* to = dest.rows[y + r] + x;
    // A select rather than a branch: glyph strokes are too irregular to predict.
    for (int i = 0; i < w; ++i) to[i] = from[i] ? colour : to[i];
  }
}
