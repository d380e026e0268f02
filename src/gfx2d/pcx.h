#pragma once
// The PCX loader for the program's pictures (".pcx" and ".pcc": 256 colours, version 5,
// 8 bits per pixel, run-length encoded or stored plain), read as loose files or archive
// members.

#include <cstdint>

#include "platform/bitmap.h"

constexpr int PCX_HEADER_BYTES = 128;
constexpr int PCX_PALETTE_BLOCK_BYTES = 769;  // marker 12 and 256 RGB triples
constexpr uint8_t PCX_PALETTE_MARKER = 12;

// Decodes a picture into a new width x height buffer that the caller owns; every out
// pointer may be null. The palette (768 bytes, as stored) is copied when asked for.
// 0; 1 cannot open; 2 short header; 3 depth not 8; 4 not ZSoft version 5;
// 5 no palette block; 6 empty size, more pixels than the file can hold, or no memory.
int load_pcx(const char* name, uint8_t** pixels, uint16_t* width, uint16_t* height,
             uint8_t* bits_per_pixel, uint8_t* palette);
// Loads a picture into a bitmap. 0; -1 the picture cannot be loaded; -2 no row table.
int load_picture(const char* name, Bitmap& bitmap, uint8_t* palette);
