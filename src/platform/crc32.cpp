// CRC-32 through zlib, which libpng already brings in.
#include "platform/crc32.h"

#include <zlib.h>

uint32_t crc32_compute(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32_z(0, data, size));
}
