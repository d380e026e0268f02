#pragma once
// Writes PCX files for tests, byte by byte from the format: the 128-byte header, run-length
// coded (or, with encoding 0, plain) scan lines and the palette block. Independent of the
// loader under test.

#include <cstdint>
#include <vector>

struct PcxHeader {
  int width = 1, height = 1;
  int bytes_per_line = -1;  // -1: the width
  int bits_per_pixel = 8, planes = 1;
  int manufacturer = 10, version = 5;
  int xmin = 0, ymin = 0;
  int encoding = 1;  // 1 run-length code, 0 plain bytes
};

inline void pcx_put16(std::vector<uint8_t>& out, size_t at, int v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

inline std::vector<uint8_t> pcx_header(const PcxHeader& h) {
  std::vector<uint8_t> out(128, 0);
  out[0] = uint8_t(h.manufacturer);
  out[1] = uint8_t(h.version);
  out[2] = uint8_t(h.encoding);
  out[3] = uint8_t(h.bits_per_pixel);
  pcx_put16(out, 4, h.xmin);
  pcx_put16(out, 6, h.ymin);
  pcx_put16(out, 8, h.xmin + h.width - 1);
  pcx_put16(out, 10, h.ymin + h.height - 1);
  out[65] = uint8_t(h.planes);
  pcx_put16(out, 66, h.bytes_per_line < 0 ? h.width : h.bytes_per_line);
  return out;
}

// Run-length codes one decoded line: equal bytes in runs of up to 63, single bytes below
// 192 as literals.
inline void pcx_encode_line(std::vector<uint8_t>& out, const uint8_t* line, int count) {
  for (int i = 0; i < count;) {
    int run = 1;
    while (i + run < count && run < 63 && line[i + run] == line[i]) ++run;
    if (run == 1 && line[i] < 192) {
      out.push_back(line[i]);
    } else {
      out.push_back(uint8_t(0xC0 | run));
      out.push_back(line[i]);
    }
    i += run;
  }
}

// The palette block: the marker and 256 RGB triples.
inline std::vector<uint8_t> pcx_palette_block(const std::vector<uint8_t>& palette,
                                              int marker = 12) {
  std::vector<uint8_t> out(769, 0);
  out[0] = uint8_t(marker);
  for (size_t i = 0; i < palette.size() && i < 768; ++i) out[1 + i] = palette[i];
  return out;
}

// A whole file; each line is padded with pad_value up to bytes_per_line.
inline std::vector<uint8_t> pcx_file(const PcxHeader& h, const std::vector<uint8_t>& pixels,
                                     const std::vector<uint8_t>& palette = {}, int marker = 12,
                                     uint8_t pad_value = 0) {
  std::vector<uint8_t> out = pcx_header(h);
  const int bpl = h.bytes_per_line < 0 ? h.width : h.bytes_per_line;
  std::vector<uint8_t> line(size_t(bpl > 0 ? bpl : 0), pad_value);
  for (int y = 0; y < h.height; ++y) {
    for (int x = 0; x < bpl; ++x)
      line[x] = x < h.width ? pixels[size_t(y) * h.width + x] : pad_value;
    if (h.encoding == 0)
      out.insert(out.end(), line.begin(), line.end());
    else
      pcx_encode_line(out, line.data(), bpl);
  }
  const auto block = pcx_palette_block(palette, marker);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}
