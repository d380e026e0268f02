#pragma once
// Writes 256-colour PCX pictures as the viewer reads them: ZSoft version 5, 8 bits per
// pixel, one plane, run-length encoded lines padded to an even length, and the 769-byte
// palette block at the end.

#include <cstdint>
#include <string>
#include <vector>

// The whole file for a width x height picture; palette holds 256 RGB triples, 8 bits each.
std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int width, int height,
                                const uint8_t palette[768]);
// Writes bytes to path; false (with a message on stderr) when that fails.
bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
