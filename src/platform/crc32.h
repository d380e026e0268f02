#pragma once
// CRC-32 (the zlib/PNG polynomial, reflected, initial and final value 0xFFFFFFFF).

#include <cstddef>
#include <cstdint>

// The CRC-32 of size bytes.
uint32_t crc32_compute(const uint8_t* data, size_t size);
