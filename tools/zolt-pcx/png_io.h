#pragma once
// Reading and writing PNG files with libpng, for zolt-pcx.

#include <cstdint>
#include <string>
#include <vector>

// A PNG as zolt-pcx needs it: palette indices (with their palette) or RGBA pixels.
struct PngPicture {
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;   // indexed: one index per pixel; else 4 bytes (RGBA) per pixel
  std::vector<uint8_t> palette;  // indexed: RGB triples as stored in the file
};

// Reads path; false with a message in error.
bool png_read(const std::string& path, PngPicture& out, std::string& error);
// Writes an 8-bit indexed PNG of width x height indices with 256 RGB palette entries.
bool png_write_indexed(const std::string& path, const uint8_t* indices, int width, int height,
                       const uint8_t palette[768], std::string& error);
