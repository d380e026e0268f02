#pragma once
// CRC-32 of the frame log and the tests (the zlib/PNG polynomial), computed by zlib.

#include <cstddef>
#include <cstdint>

// The CRC-32 of size bytes.
uint32_t crc32_compute(const uint8_t* data, size_t size);
