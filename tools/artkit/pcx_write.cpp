// The PCX writer of the picture tools.

#include "pcx_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = uint8_t(value & 0xff);
  out[at + 1] = uint8_t((value >> 8) & 0xff);
}

// Equal bytes go as runs of up to 63; a single byte below 192 goes as itself, a higher
// one needs a run of one so that it is not taken for a run marker.
void encode_line(std::vector<uint8_t>& out, const uint8_t* line, int count) {
  for (int i = 0; i < count;) {
    int run = 1;
    while (i + run < count && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

}  // namespace

std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int width, int height,
                                const uint8_t palette[768]) {
  const int bytes_per_line = width + (width & 1);
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;  // ZSoft
  out[1] = 5;   // version 5: 256 colours with a palette block
  out[2] = 1;   // run-length encoding
  out[3] = 8;
  put16(out, 8, width - 1);
  put16(out, 10, height - 1);
  put16(out, 12, 72);
  put16(out, 14, 72);
  out[65] = 1;
  put16(out, 66, bytes_per_line);
  put16(out, 68, 1);  // colour palette
  std::vector<uint8_t> line(size_t(bytes_per_line), 0);
  for (int y = 0; y < height; ++y) {
    std::memcpy(line.data(), pixels + size_t(y) * width, size_t(width));
    encode_line(out, line.data(), bytes_per_line);
  }
  out.push_back(12);
  out.insert(out.end(), palette, palette + 768);
  return out;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}
