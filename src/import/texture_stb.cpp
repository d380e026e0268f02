// stb_image (Debian's libstb-dev), built here with only the formats that libpng and libjpeg do
// not already decode for the import (both are quicker on their own formats, and libpng checks
// the sums that catch damaged data), reading from memory, allocating through the heap gate.
//
// stb_image is asked for the picture's own channels and never to convert them: its conversion
// of a 16-bit PNM writes past its block (found by fuzzing). Its blocks start zeroed, so a
// picture cut short shows black where its data ends, never what the heap held before.

#include "import/texture_stb.h"

#include <climits>
#include <cstring>

#include "platform/mem.h"

namespace {

// A zero-byte request fails at the gate; stb_image may make one for an empty row.
void* stb_alloc(size_t bytes) {
  return mem_calloc(1, bytes > 0 ? bytes : 1);
}
void* stb_realloc(void* block, size_t bytes) {
  return mem_realloc(block, bytes > 0 ? bytes : 1);
}

// Whether the numbers of a PNM header (width, height, largest value) have at most nine digits:
// stb_image reads them into an int without a bound (found by fuzzing). Read as it reads them:
// blank space and # comments before each.
bool pnm_numbers_fit(const uint8_t* bytes, size_t size) {
  if (size < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return true;
  auto blank = [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t i = 2;
  for (int number = 0; number < 3; ++number) {
    for (;;) {
      while (i < size && blank(bytes[i])) ++i;
      if (i >= size || bytes[i] != '#') break;
      while (i < size && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    }
    for (int digits = 0; i < size && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
      if (++digits > 9) return false;
    }
  }
  return true;
}

}  // namespace

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_PSD
#define STBI_ONLY_GIF
#define STBI_ONLY_HDR
#define STBI_ONLY_PNM
#define STBI_MAX_DIMENSIONS 65536
#define STBI_MALLOC(bytes) stb_alloc(bytes)
#define STBI_REALLOC(block, bytes) stb_realloc(block, bytes)
#define STBI_FREE(block) mem_free(block)
#include <stb/stb_image.h>

bool stb_picture_size(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height) {
  if (size > INT_MAX || !pnm_numbers_fit(bytes, size)) return false;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels)) return false;
  *width = w;
  *height = h;
  return true;
}

uint8_t* stb_picture_decode(const uint8_t* bytes, size_t size, bool* no_memory) {
  *no_memory = false;
  if (size > INT_MAX || !pnm_numbers_fit(bytes, size)) return nullptr;
  int w = 0, h = 0, channels = 0;
  uint8_t* texels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 0);
  if (texels == nullptr) {
    const char* why = stbi_failure_reason();
    *no_memory = why != nullptr && std::strcmp(why, "outofmem") == 0;
    return nullptr;
  }
  if (channels == 4) return texels;
  // Grey, grey and alpha, or RGB, to RGBA.
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  auto* rgba = static_cast<uint8_t*>(mem_alloc(count * 4));
  if (rgba == nullptr || channels < 1 || channels > 4) {
    *no_memory = rgba == nullptr;
    mem_free(rgba);
    mem_free(texels);
    return nullptr;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* t = texels + i * static_cast<size_t>(channels);
    uint8_t* out = rgba + 4 * i;
    out[0] = t[0];
    out[1] = channels >= 3 ? t[1] : t[0];
    out[2] = channels >= 3 ? t[2] : t[0];
    out[3] = channels == 2 ? t[1] : channels == 4 ? t[3] : 255;
  }
  mem_free(texels);
  return rgba;
}
