#pragma once
// The bitmap font: one strip of 95 one-bit glyph cells (characters 32 to 126) and the
// text drawing that every screen text uses, clipped at the destination's edges.

#include <cstdint>

#include "platform/bitmap.h"

constexpr int FONT_GLYPH_COUNT = 95;

struct Font : Bitmap {
  uint8_t glyph_width = 0;   // picture width / 95
  uint8_t glyph_height = 0;  // picture height
  uint8_t y_offset = 0;      // subtracted from the y given to the text operations
};

int font_load(Font& font, const char* name);  // 0, or -1
void draw_text(const Font& font, Bitmap& dest, int16_t x, int16_t y, const char* text,
               uint8_t colour);
void draw_textf(const Font& font, Bitmap& dest, int16_t x, int16_t y, uint8_t colour,
                const char* format, ...) __attribute__((format(printf, 6, 7)));
// Copies the w x h cell at (sx, sy) of the font picture to (x, y), non-zero pixels in colour.
void blit_glyph(const Font& font, int sx, int sy, Bitmap& dest, int x, int y, int w, int h,
                uint8_t colour);
