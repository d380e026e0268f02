#pragma once
// Reads back the PNG files the program writes (captures, screenshots, zolt-render), so
// tests can compare exact palette indices.

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct IndexedPng {
  png_uint_32 width = 0, height = 0;
  int colour_type = -1;
  std::vector<uint8_t> indices;    // one byte per pixel, row after row
  std::vector<png_color> palette;  // the PLTE entries
};

// Reads an 8-bit PNG; false when the file cannot be read as one.
bool read_png(const std::string& path, IndexedPng& picture);
