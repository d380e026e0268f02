#pragma once
// The picture files zolt-render writes besides the indexed PNG: the kind a name asks for, an
// RGBA PNG (thumbnails) and an RGB JPEG through libjpeg.

#include <cstdint>

enum class PictureFormat : uint8_t { PNG, GIF, JPEG, UNKNOWN };

// The format a file name's extension names, in any letter case: .png, .gif, .jpg or .jpeg;
// a name without an extension is a PNG.
PictureFormat picture_format(const char* name);
// width x height pixels of 4 bytes (red, green, blue, alpha), rows from the top. 0, or -1
// (errno set when the system said why).
int picture_write_png_rgba(const char* path, int width, int height, const uint8_t* rgba);
// width x height pixels of 3 bytes, at the given quality (1..100). 0, or -1 as above.
int picture_write_jpeg(const char* path, int width, int height, const uint8_t* rgb, int quality);
