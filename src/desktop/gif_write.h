#pragma once
// Animated GIF output through giflib: 320x200 indexed frames with their 6-bit palettes,
// enlarged by whole pixels, or to any size, by nearest neighbour. The first frame's palette is the
// global one; a frame whose palette differs from it carries its own. Each frame is written to the
// file as soon as it is encoded, and a failed write cuts the file back to the last whole frame and
// ends it there, so what was written stays a readable GIF.

#include <cstdint>
#include <cstdio>

#include "desktop/desktop_env.h"

struct GifFileType;

struct GifWriter {
  FILE* file = nullptr;
  GifFileType* gif = nullptr;
  int width = 320;  // the GIF's size
  int height = 200;
  uint8_t* line = nullptr;    // one output row
  uint8_t* buffer = nullptr;  // the encoder's bytes not yet in the file
  size_t buffered = 0;
  size_t capacity = 0;
  long good_bytes = 0;  // the file up to the end of the last whole frame
  uint32_t frames = 0;
  uint8_t global_palette[768] = {};
  int error = 0;  // errno of the first failure, 0 while all is well
  bool failed = false;
};

// Output size for a scale (1..8) and shape: 320N x 200N, or 320N x 240N for the 4:3 shape.
int gif_width(int scale);
int gif_height(int scale, GifAspect aspect);
// Takes over a file opened for binary writing; it is closed by gif_writer_close.
// Returns 0, or -1 when out of memory (the file is closed then).
int gif_writer_open(GifWriter* writer, FILE* file, int scale, GifAspect aspect);
// The same for a GIF of width x height (1..65535 each): output pixel (x, y) shows picture
// pixel (x * 320 / width, y * 200 / height), so whole scales repeat pixels evenly.
int gif_writer_open_sized(GifWriter* writer, FILE* file, int width, int height);
// Appends a frame of 64000 indices shown for delay_cs hundredths of a second (0..65535).
// Returns 0, or -1 when the file could not take it (writer->error says why; later frames
// are refused).
int gif_writer_frame(GifWriter* writer, const uint8_t* pixels, const uint8_t* palette6,
                     int delay_cs);
// Ends the GIF and closes the file. Returns 0, or -1 when anything failed; what was written
// up to the failure stays readable. A GIF that never got a frame is left empty.
int gif_writer_close(GifWriter* writer);
