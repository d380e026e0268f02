#pragma once
// The picture formats stb_image decodes for the import: TGA, BMP, PSD, GIF (its first frame),
// HDR (tone-mapped to 8 bits) and PNM. Internal to texture.cpp; stb_image's own allocations go
// through the program's heap gate (platform/mem.h).

#include <cstddef>
#include <cstdint>

// The picture's size from its header; false when the bytes are none of these formats.
bool stb_picture_size(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);
// The picture as RGBA texels, top row first (a platform/mem.h block); null when it cannot be
// decoded, with *no_memory set when that was for want of memory.
uint8_t* stb_picture_decode(const uint8_t* bytes, size_t size, bool* no_memory);
