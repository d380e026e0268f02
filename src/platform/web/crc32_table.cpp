// CRC-32 for the page, which has no zlib: the same polynomial (reflected 0xEDB88320) by
// one table of 256 entries, so the page's frame log lines are the desktop's.
#include "platform/crc32.h"

namespace {

struct Table {
  uint32_t entry[256];
  constexpr Table() : entry() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};

constexpr Table TABLE;

}  // namespace

uint32_t crc32_compute(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = TABLE.entry[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}
