// PNG reading for tests.
#include "support/png_read.h"

#include <cstdio>

bool read_png(const std::string& path, IndexedPng& p) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a non-zero value, so a failure in the calls
  // below ends in this cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  p.width = png_get_image_width(png, info);
  p.height = png_get_image_height(png, info);
  p.colour_type = png_get_color_type(png, info);
  const bool eight_bit = png_get_bit_depth(png, info) == 8;
  png_colorp palette = nullptr;
  int entries = 0;
  // Without a PLTE chunk the pointer stays null and the count 0, which makes the palette empty.
  png_get_PLTE(png, info, &palette, &entries);
  p.palette.assign(palette, palette + entries);
  p.indices.resize(static_cast<size_t>(p.width) * p.height);
  std::vector<png_bytep> rows(p.height);
  for (png_uint_32 y = 0; y < p.height; ++y) rows[y] = p.indices.data() + size_t(y) * p.width;
  // Other depths are not decoded and give false, though the size, colour type and palette are
  // already filled in.
  if (eight_bit) png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return eight_bit;
}
