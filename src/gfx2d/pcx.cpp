// The PCX loader. Pictures come through res_open, so a loose file and an archive member
// load alike; the encoded bytes are read in blocks, never past the picture's own end.

#include "gfx2d/pcx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx2d/archive.h"
#include "gfx2d/bitmap.h"
#include "platform/mem.h"

namespace {

// Run markers carry their count in the low six bits: one encoded byte never yields more.
constexpr int MAX_RUN = 63;

uint16_t le16(const uint8_t* at) {
  return uint16_t(at[0] | at[1] << 8);
}

// The encoded scan lines, read a block at a time. Past the picture's last byte every
// read gives 255, so a truncated picture ends in runs of colour 255.
class EncodedBytes {
 public:
  EncodedBytes(FILE* file, int64_t size) : file_(file), remaining_(size) {}
  const uint8_t* at = nullptr;   // the next byte of the block
  const uint8_t* end = nullptr;  // the end of the block
  // The next byte once the block is used up.
  uint8_t refill_next() {
    if (remaining_ > 0) {
      const size_t want = size_t(std::min<int64_t>(remaining_, sizeof block_));
      const size_t got = std::fread(block_, 1, want, file_);
      remaining_ = got == want ? remaining_ - int64_t(got) : 0;
      at = block_;
      end = block_ + got;
      if (got > 0) return *at++;
    }
    at = end = block_;
    return 255;
  }

 private:
  FILE* file_;
  int64_t remaining_;
  uint8_t block_[8192];
};

// Reads one scan line of an uncompressed picture: bytes_per_line bytes, one a pixel, the
// columns past width dropped.
void read_plain_line(EncodedBytes& in, uint8_t* line, int width, int bytes_per_line) {
  for (int i = 0; i < bytes_per_line; ++i) {
    const uint8_t b = in.at != in.end ? *in.at++ : in.refill_next();
    if (i < width) line[i] = b;
  }
}

// Decodes one scan line of bytes_per_line decoded bytes; columns past width are dropped
// (line padding), and a run is taken in full even when it overshoots the line.
void decode_line(EncodedBytes& in, uint8_t* line, int width, int bytes_per_line) {
  // The read position stays in locals: stores into the line could alias the reader.
  const uint8_t* at = in.at;
  const uint8_t* end = in.end;
  auto next = [&]() -> uint8_t {
    if (at != end) return *at++;
    const uint8_t b = in.refill_next();
    at = in.at;
    end = in.end;
    return b;
  };
  int i = 0;
  while (i < bytes_per_line) {
    const uint8_t b = next();
    if ((b & 0xC0) != 0xC0) {
      if (i < width) line[i] = b;
      ++i;
      continue;
    }
    const int count = b & MAX_RUN;
    const uint8_t value = next();
    if (i < width) std::memset(line + i, value, size_t(std::min(count, width - i)));
    i += count;
  }
  in.at = at;
  in.end = end;
}

// The picture's length in bytes (an archive member's own size), or -1; leaves the stream
// at the picture's start.
int64_t picture_size(FILE* file) {
  if (res_seek(file, 0, SEEK_END) != 0) return -1;
  const int64_t size = res_tell(file);
  return res_seek(file, 0, SEEK_SET) == 0 ? size : -1;
}

// Checks the header and the palette block of a picture of `size` bytes; 0 or the failure
// code. Leaves the byte count from the start of the scan lines to its end in encoded_size.
// A member's stream runs on into the rest of the archive, so a member too short for its
// palette block is refused here, as the seek refuses a loose file that short, instead of
// taking a marker from the bytes before it.
int check_picture(FILE* file, int64_t size, const uint8_t* header, uint8_t* palette,
                  int64_t& encoded_size) {
  const uint8_t depth = header[3] == 1 ? header[65] : header[3];
  if (depth != 8) return 3;
  if (header[0] != 10 || header[1] != 5) return 4;
  if (size < PCX_PALETTE_BLOCK_BYTES) return 5;
  if (res_seek(file, -PCX_PALETTE_BLOCK_BYTES, SEEK_END) != 0) return 5;
  if (std::fgetc(file) != PCX_PALETTE_MARKER) return 5;
  if (palette && std::fread(palette, 1, 768, file) != 768) return 5;
  encoded_size = size - PCX_HEADER_BYTES;
  return 0;
}

// Decodes the scan lines into a new buffer; 0 or 6.
int decode_picture(FILE* file, const uint8_t* header, int64_t encoded_size, uint8_t*& out,
                   uint16_t& width, uint16_t& height) {
  width = uint16_t(le16(header + 8) - le16(header + 4) + 1);
  height = uint16_t(le16(header + 10) - le16(header + 6) + 1);
  const int bytes_per_line = le16(header + 66);
  if (width == 0 || height == 0) return 6;
  // No allocation beyond what the file's bytes could decode to.
  const int64_t most = std::max<int64_t>(encoded_size, 0) * MAX_RUN;
  if (int64_t{width} * height > most || int64_t{bytes_per_line} * height > most) return 6;
  if (res_seek(file, PCX_HEADER_BYTES, SEEK_SET) != 0) return 6;
  out = static_cast<uint8_t*>(mem_alloc(size_t{width} * height));
  if (!out) return 6;
  EncodedBytes in(file, encoded_size);
  // Encoding 0 stores the pixels as they are; every other value is read as run-length code.
  const auto line = header[2] == 0 ? read_plain_line : decode_line;
  for (int r = 0; r < height; ++r) {
    uint8_t* row = out + size_t{width} * r;
    line(in, row, width, bytes_per_line);
    // A line shorter than the picture is wide leaves its last columns black.
    if (bytes_per_line < width)
      std::memset(row + bytes_per_line, 0, size_t(width - bytes_per_line));
  }
  return 0;
}

}  // namespace

int load_pcx(const char* name, uint8_t** pixels, uint16_t* width, uint16_t* height,
             uint8_t* bits_per_pixel, uint8_t* palette) {
  FILE* file = res_open(name, "rb");
  if (!file) return 1;
  // The header must lie within the picture: past a member's end come other members' bytes.
  const int64_t size = picture_size(file);
  uint8_t header[PCX_HEADER_BYTES];
  const bool whole =
      size >= PCX_HEADER_BYTES && std::fread(header, 1, sizeof header, file) == sizeof header;
  int result = whole ? 0 : 2;
  int64_t encoded_size = 0;
  if (result == 0) result = check_picture(file, size, header, palette, encoded_size);
  uint8_t* buffer = nullptr;
  uint16_t w = 0, h = 0;
  if (result == 0) result = decode_picture(file, header, encoded_size, buffer, w, h);
  res_close(file);
  if (result != 0) {
    mem_free(buffer);
    return result;
  }
  if (width) *width = w;
  if (height) *height = h;
  if (bits_per_pixel) *bits_per_pixel = 8;
  if (pixels)
    *pixels = buffer;
  else
    mem_free(buffer);
  return 0;
}

int load_picture(const char* name, Bitmap& bitmap, uint8_t* palette) {
  uint8_t* pixels = nullptr;
  uint16_t width = 0, height = 0;
  uint8_t depth = 0;
  if (load_pcx(name, &pixels, &width, &height, &depth, palette) != 0) return -1;
  return bitmap_alloc(bitmap, width, height, depth, pixels) == 0 ? 0 : -2;
}
