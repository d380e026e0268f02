#pragma once
// The 8-bit picture record shared by the display and every 2D operation.
// The operations on it live in gfx2d/bitmap.h; the record sits here because the
// display's `screen` is one too, and the platform layer is below gfx2d.
//
// A Bitmap is plain data: zeroed storage is the empty picture, and copying the
// record copies the pointers, not the pixels. bitmap_free releases the buffers.

#include <cstdint>

constexpr uint8_t BITMAP_PLANAR = 0x01;  // flags bit: planar (unchained) display memory

struct Bitmap {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bits_per_pixel = 0;
  uint8_t flags = 0;
  uint8_t* pixels = nullptr;  // width * height bytes, rows without gaps, top row first
  uint8_t** rows = nullptr;   // rows[y] = pixels + y * width
};
