#pragma once
// Thumbnails as file managers show them: the object cropped to its own extent (the pixels
// it was drawn on), as the window shows it (each pixel 1.2 times as tall as wide),
// scaled by area to fit a square of size x size pixels and centred in it; what the object
// does not cover is transparent.

#include <cstdint>
#include <vector>

// The thumbnail of a 320x200 picture with its 6-bit palette, where covered is nonzero for
// the pixels the object was drawn on: size x size pixels of red, green, blue and alpha, rows
// from the top. A thumbnail pixel's alpha is the part of it that the object covers, its
// colour the mean of the object's colours there.
std::vector<uint8_t> thumbnail_make(int size, const uint8_t* pixels, const uint8_t* covered,
                                    const uint8_t* palette);
