// Indexed PNG writing through libpng.
#include "desktop/png_write.h"

#include <png.h>

#include "platform/dos_file.h"
#include "platform/mem.h"
#include "platform/pixel_convert.h"

namespace {

// Only a bits value of 6 widens the components; with any other value the palette bytes are copied
// as 8-bit colour.
void expand_palette(const uint8_t* palette, int bits, png_color out[256]) {
  for (int i = 0; i < 256; ++i) {
    uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
      uint8_t v = palette[3 * i + k];
      c[k] = bits == 6 ? pixel_expand6(v) : v;
    }
    out[i] = png_color{c[0], c[1], c[2]};
  }
}

// Fills width * scale_x bytes of dst, which the caller must provide: pixels 5, 9 at scale 2 become
// 5, 5, 9, 9.
void widen_row(const uint8_t* src, int width, int scale_x, uint8_t* dst) {
  for (int x = 0; x < width; ++x) {
    for (int k = 0; k < scale_x; ++k) *dst++ = src[x];
  }
}

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
int write_png(FILE* file, int width, int height, const uint8_t* pixels, int stride,
              const png_color* colours, int scale_x, int scale_y, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return -2;
  png_infop info = png_create_info_struct(png);
  // An error in a libpng call below returns here with setjmp nonzero. png and info are set before
  // it and not changed until they are destroyed, so both still hold good values. The row buffer
  // belongs to the caller, which frees it on either outcome.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return -2;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width * scale_x),
               static_cast<png_uint_32>(height * scale_y), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + static_cast<long>(y) * stride;
    widen_row(src, width, scale_x, row);
    // One widened row is written scale_y times, giving the height * scale_y rows the header
    // announced.
    for (int k = 0; k < scale_y; ++k) png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 0;
}

}  // namespace

int png_write_indexed_file(FILE* file, int width, int height, const uint8_t* pixels, int stride,
                           const uint8_t* palette, int palette_bits, int scale_x, int scale_y) {
  if (width < 1 || height < 1 || scale_x < 1 || scale_y < 1 || stride < width) return -2;
  // Dividing the limit keeps the test from overflowing, and the products used later fit an int. At
  // scale_x 4 the limit is 65535 / 4 = 16383, so a width of 16384 is refused.
  if (width > 65535 / scale_x || height > 65535 / scale_y) return -2;
  png_color colours[256];
  expand_palette(palette, palette_bits, colours);
  auto* row = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(width) * scale_x));
  if (!row) return -2;
  int r = write_png(file, width, height, pixels, stride, colours, scale_x, scale_y, row);
  mem_free(row);
  // The file stays open for the caller, so flushing here lets a failed write of buffered bytes
  // show in the result.
  if (r == 0 && std::fflush(file) != 0) r = -2;
  return r;
}

int png_write_indexed(const char* path, int width, int height, const uint8_t* pixels, int stride,
                      const uint8_t* palette, int palette_bits, int scale_x, int scale_y) {
  FILE* file = dos_fopen(path, "wb");
  if (!file) return -1;
  int r = png_write_indexed_file(file, width, height, pixels, stride, palette, palette_bits,
                                 scale_x, scale_y);
  // A close that fails turns success into -2, but an earlier error is kept; -1 means the file
  // never opened.
  if (std::fclose(file) != 0 && r == 0) r = -2;
  return r;
}
