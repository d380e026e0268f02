#pragma once
// Thumbnails: the 320x200 picture as the window shows it (4:3, each pixel 1.2 times as tall as
// wide), scaled to fit a square of N pixels, written as an RGB PNG.

#include <cstdint>

// Each thumbnail pixel is the mean of the picture's pixels (parts of pixels) it covers, in
// the display's colours (palette components 0..63). Returns 0, or -1 when it cannot be written.
int thumbnail_write(const char* path, int size, const uint8_t* pixels, const uint8_t* palette);
