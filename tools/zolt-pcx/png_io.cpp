// PNG reading and writing for zolt-pcx. libpng reports errors by longjmp: each function
// keeps its cleanup in one place after the setjmp.

#include "png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// libpng's message for the last error, kept for the caller.
void on_error(png_structp png, png_const_charp message) {
  // The error pointer is the address of the caller's message string, handed over when the png
  // struct was created.
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  // libpng requires an error handler not to return; this jumps back to the setjmp of the function
  // that made the call.
  png_longjmp(png, 1);
}

// Given to libpng so that its default handler does not print warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

// The largest picture zolt-pcx converts: far beyond anything the viewer shows.
constexpr png_uint_32 MAX_SIDE = 16384;

}  // namespace

bool png_read(const std::string& path, PngPicture& out, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string message;
  // The strings and vectors used below are declared before the setjmp, so a jump back to it does
  // not skip their destructors.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, on_error, on_warning);
  // If either struct cannot be made, the block below is skipped and the shared cleanup runs with
  // ok still false.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows;
  volatile bool ok = false;  // set after the setjmp, read after a longjmp
  // setjmp returns 0 the first time. An error in any libpng call below comes back here with 1,
  // which leads past the block to the cleanup.
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Set before the header is read, so libpng rejects a larger picture before the pixel buffer is
    // sized from it.
    png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
    png_read_info(png, info);
    const int colour_type = png_get_color_type(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (out.indexed) {
      png_set_packing(png);  // 1, 2 and 4-bit indices become bytes, values unchanged
      png_colorp colours = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &colours, &count);
      // Cleared first, because the caller's PngPicture may already hold a palette.
      out.palette.clear();
      for (int i = 0; i < count; ++i)
        out.palette.insert(out.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    } else {
      // These four requests bring every other colour type to 8-bit RGBA. A 16-bit grey pixel is
      // cut to 8 bits, its grey is repeated as red, green and blue, and an alpha of 255 is added;
      // a picture that has alpha or a transparent colour keeps it.
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_gray_to_rgb(png);
      png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    // Must come after the requests above and before png_get_rowbytes, which then gives the
    // converted size: a row of ten 4-bit indices counts 10 bytes instead of 5, a row of ten RGBA
    // pixels 40.
    png_read_update_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    out.pixels.assign(stride * size_t(out.height), 0);
    rows.resize(size_t(out.height));
    // The row pointers lead into out.pixels, which must not be resized until the image has been
    // read. png_read_image needs all rows at once to be able to undo interlacing.
    for (int y = 0; y < out.height; ++y) rows[size_t(y)] = out.pixels.data() + stride * size_t(y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    ok = true;
  }
  // Reached after success and failure alike; a null address stands for a struct that was never
  // made.
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::fclose(file);
  if (!ok) error = path + " is not a readable PNG" + (message.empty() ? "" : ": " + message);
  return ok;
}

bool png_write_indexed(const std::string& path, const uint8_t* indices, int width, int height,
                       const uint8_t palette[768], std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_color> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[size_t(i)] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  volatile bool ok = false;  // set after the setjmp, read after a longjmp
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // The header and palette must be set before png_write_info, which writes them out ahead of the
    // rows.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), 256);
    png_write_info(png, info);
    // Rows lie one after another without padding, so row y starts at y * width.
    for (int y = 0; y < height; ++y) png_write_row(png, indices + size_t(y) * size_t(width));
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closing flushes what stdio still holds, so a disk that fills up at the very end is noticed
  // here.
  const bool closed = std::fclose(file) == 0;
  if (!ok || !closed) error = "cannot write " + path + (message.empty() ? "" : ": " + message);
  return ok && closed;
}
