#pragma once
// 8-bit bitmaps: allocation, clipped opaque/transparent copies, the zoomed copy,
// lines and rectangles for menu panels, colour replacement and the cockpit overlay.
// Colour 0 is transparent wherever transparency applies.

#include <cstdint>

#include "platform/bitmap.h"

constexpr int16_t SCALE_UNITY = 128;          // bitmap_copy_scaled: natural size
constexpr int SCALED_MAX_COLUMNS = 320;       // the zoomed copy never writes beyond

// A cockpit picture with one precomputed span of columns per row.
struct CockpitOverlay : Bitmap {
  int16_t* span_left = nullptr;   // first column copied on each row
  int16_t* span_right = nullptr;  // last column copied on each row
};

int bitmap_alloc(Bitmap& bitmap, uint16_t width, uint16_t height, uint8_t bits_per_pixel,
                 uint8_t* pixels);  // 0; -1 no pixel memory; -2 no row table
void bitmap_free(Bitmap* bitmap);
void bitmap_clear(Bitmap& bitmap);
void bitmap_copy(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y);
void bitmap_copy_transparent(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y);
void bitmap_copy_scaled(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y, int16_t scale);
void draw_hline(Bitmap& bitmap, int16_t x0, int16_t x1, int16_t y, uint8_t colour);
void draw_vline(Bitmap& bitmap, int16_t x, int16_t y0, int16_t y1, uint8_t colour);
void fill_rect(Bitmap& bitmap, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
void recolour_rect(Bitmap& bitmap, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                   uint8_t new_colour, uint8_t old_colour);
int overlay_prepare(CockpitOverlay& overlay, const Bitmap& picture);
void overlay_draw(const CockpitOverlay& overlay, Bitmap& dest, int16_t x, int16_t y);
void overlay_free(CockpitOverlay* overlay);
