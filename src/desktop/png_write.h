#pragma once
// Indexed-colour PNG output: the picture's palette indices stored as they are, with
// a 256-entry palette, each pixel optionally repeated scale_x times across and
// scale_y times down (5 x 6 turns 320x200 into a 1600x1200 picture of 4:3 shape).

#include <cstdint>
#include <cstdio>

// palette: 256 RGB triples; components 0..63 when palette_bits is 6 (expanded to 8 bits
// as the display does), 0..255 when it is 8. stride: bytes from one row to the next.
// Returns 0, -1 when the file cannot be created (errno set), -2 when writing fails.
int png_write_indexed(const char* path, int width, int height, const uint8_t* pixels, int stride,
                      const uint8_t* palette, int palette_bits, int scale_x, int scale_y);
// The same into a file opened for binary writing; the caller closes it.
int png_write_indexed_file(FILE* file, int width, int height, const uint8_t* pixels, int stride,
                           const uint8_t* palette, int palette_bits, int scale_x, int scale_y);
