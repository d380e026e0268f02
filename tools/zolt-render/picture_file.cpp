// RGBA PNG through libpng's simplified writer, JPEG through libjpeg's compressor.

#include "picture_file.h"

#include <png.h>
#include <strings.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace {

// libjpeg reports an error by calling error_exit, which must not return: it jumps back to
// the writer's start. The manager comes first, so libjpeg's pointer to it points to this.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

void jpeg_quiet(j_common_ptr) {}

// The JPEG itself, into an open file; false when libjpeg gave up.
bool compress(FILE* file, int width, int height, const uint8_t* rgb, int quality) {
  jpeg_compress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.output_message = jpeg_quiet;
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

PictureFormat picture_format(const char* name) {
  const char* slash = std::strrchr(name, '/');
  const char* dot = std::strrchr(slash ? slash + 1 : name, '.');
  if (!dot || !strcasecmp(dot, ".png")) return PictureFormat::PNG;
  if (!strcasecmp(dot, ".gif")) return PictureFormat::GIF;
  if (!strcasecmp(dot, ".jpg") || !strcasecmp(dot, ".jpeg")) return PictureFormat::JPEG;
  return PictureFormat::UNKNOWN;
}

int picture_write_png_rgba(const char* path, int width, int height, const uint8_t* rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  errno = 0;
  return png_image_write_to_file(&image, path, 0, rgba, 0, nullptr) ? 0 : -1;
}

int picture_write_jpeg(const char* path, int width, int height, const uint8_t* rgb, int quality) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return -1;
  const bool made = compress(file, width, height, rgb, quality);
  const int error = std::ferror(file) ? EIO : 0;
  if (std::fclose(file) != 0 || !made || error) {
    std::remove(path);
    if (!errno) errno = EIO;
    return -1;
  }
  return 0;
}
