#pragma once
// 8-bit bitmaps: allocation, clipped opaque/transparent copies, the zoomed copy,
// lines and rectangles for menu panels, colour replacement and the cockpit overlay.
// Colour 0 is transparent wherever transparency applies.

#include <cstdint>

#include "platform/bitmap.h"

constexpr int16_t SCALE_UNITY = 128;     // bitmap_copy_scaled: natural size
constexpr int SCALED_MAX_COLUMNS = 320;  // the zoomed copy never writes beyond

// A cockpit picture with one precomputed span of columns per row.
struct CockpitOverlay : Bitmap {
  int16_t* span_left = nullptr;   // first column copied on each row
  int16_t* span_right = nullptr;  // last column copied on each row
};

// Takes the pixels (or allocates width x height) and builds the row table; a supplied
// buffer is released when the row table cannot be had. 0; -1 no pixel memory; -2 no row table.
int bitmap_alloc(Bitmap& bitmap, uint16_t width, uint16_t height, uint8_t bits_per_pixel,
                 uint8_t* pixels);
// Releases both buffers and nulls the pointers; accepts null.
void bitmap_free(Bitmap* bitmap);
// Sets every pixel to 0.
void bitmap_clear(Bitmap& bitmap);
// Opaque copy with its top-left corner at (x, y), clipped at the destination's edges.
void bitmap_copy(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y);
// As bitmap_copy, but source pixels of colour 0 leave the destination unchanged.
void bitmap_copy_transparent(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y);
// Zoomed copy about the destination's centre: 128 natural size, less enlarges, more shrinks.
// Never writes at column 320 or beyond.
void bitmap_copy_scaled(Bitmap& dest, const Bitmap& source, int16_t x, int16_t y, int16_t scale);
// Row y from x0 to x1 (either order), clipped to the bitmap; a row outside draws nothing.
void draw_hline(Bitmap& bitmap, int16_t x0, int16_t x1, int16_t y, uint8_t colour);
// Unclipped: the caller passes coordinates inside the bitmap.
void draw_vline(Bitmap& bitmap, int16_t x, int16_t y0, int16_t y1, uint8_t colour);
// Unclipped filled rectangle, corners inclusive and in either order.
void fill_rect(Bitmap& bitmap, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
// Within the clipped rectangle, pixels of old_colour become new_colour.
void recolour_rect(Bitmap& bitmap, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                   uint8_t new_colour, uint8_t old_colour);
// Computes the per-row spans of the picture. The overlay owns the picture's buffers
// afterwards (pass the overlay itself as the picture, or one the caller no longer frees).
// 0, or -1 when a span table cannot be allocated (or the picture is wider than 32767).
int overlay_prepare(CockpitOverlay& overlay, const Bitmap& picture);
// Copies each row's span, opaque, to (x, y); unclipped.
void overlay_draw(const CockpitOverlay& overlay, Bitmap& dest, int16_t x, int16_t y);
// Releases the span tables and the picture; accepts null.
void overlay_free(CockpitOverlay* overlay);
