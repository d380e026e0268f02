#pragma once
// Reads back the animated GIFs the program writes, with giflib, so tests can compare each
// frame's exact indices, palette and delay.

#include <cstdint>
#include <string>
#include <vector>

struct GifFrameRead {
  std::vector<uint8_t> indices;  // width x height, row after row
  std::vector<uint8_t> palette;  // 768 components, 8 bits: the frame's own or the global one
  bool local_palette = false;
  int delay_cs = 0;
};

struct GifRead {
  int width = 0, height = 0;
  bool loops = false;  // the loop-forever extension is there
  std::vector<GifFrameRead> frames;
};

// False when giflib cannot read the file whole.
bool read_gif(const std::string& path, GifRead& gif);
// The 8-bit palette the program shows for a 6-bit one.
std::vector<uint8_t> palette_8bit(const uint8_t* palette6);
