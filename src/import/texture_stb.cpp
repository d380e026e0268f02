// stb_image (Debian's libstb-dev), built here with only the formats that libpng and libjpeg do
// not already decode for the import (both are quicker on their own formats, and libpng checks
// the sums that catch damaged data), reading from memory, allocating through the heap gate.

#include "import/texture_stb.h"

#include <climits>
#include <cstring>

#include "platform/mem.h"

namespace {

// A zero-byte request fails at the gate; stb_image may make one for an empty row.
void* stb_alloc(size_t bytes) {
  return mem_alloc(bytes > 0 ? bytes : 1);
}
void* stb_realloc(void* block, size_t bytes) {
  return mem_realloc(block, bytes > 0 ? bytes : 1);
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
  if (size > INT_MAX) return false;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels)) return false;
  *width = w;
  *height = h;
  return true;
}

uint8_t* stb_picture_decode(const uint8_t* bytes, size_t size, bool* no_memory) {
  *no_memory = false;
  if (size > INT_MAX) return nullptr;
  int w = 0, h = 0, channels = 0;
  uint8_t* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
  if (rgba == nullptr) {
    const char* why = stbi_failure_reason();
    *no_memory = why != nullptr && std::strcmp(why, "outofmem") == 0;
  }
  return rgba;
}
