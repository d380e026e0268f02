// Texture decoding (PNG with libpng's simplified reader, JPEG with libjpeg), and
// nearest-texel sampling.

#include "import/texture.h"

#include <assimp/scene.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "import/model_folder.h"
#include "platform/mem.h"

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t JPEG_SIGNATURE[3] = {0xFF, 0xD8, 0xFF};
// A progressive JPEG may hold any number of scans, each a pass over the whole picture; real
// files have a dozen or so.
constexpr int JPEG_MAX_SCANS = 100;

enum PictureKind { PICTURE_PNG, PICTURE_JPEG, PICTURE_OTHER };

PictureKind picture_kind(const uint8_t* bytes, size_t size) {
  if (size >= sizeof PNG_SIGNATURE && std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
    return PICTURE_PNG;
  if (size >= sizeof JPEG_SIGNATURE &&
      std::memcmp(bytes, JPEG_SIGNATURE, sizeof JPEG_SIGNATURE) == 0)
    return PICTURE_JPEG;
  return PICTURE_OTHER;
}

// Gives a decoded texture its table of nearest colours, none matched yet.
int add_nearest_table(ImportTexture& texture) {
  const auto texels = static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height);
  texture.nearest = static_cast<int8_t*>(mem_alloc(texels));
  if (texture.nearest == nullptr) return TEXTURE_NO_MEMORY;
  std::memset(texture.nearest, 0xFF, texels);
  return TEXTURE_OK;
}

// The image's size is known once its header is read: refuse what is too large before
// anything is allocated for the texels.
int finish_png(ImportTexture& texture, png_image& image) {
  const int64_t pixels = int64_t{image.width} * image.height;
  if (image.width == 0 || image.height == 0 || pixels > TEXTURE_MAX_PIXELS) {
    png_image_free(&image);
    return TEXTURE_UNREADABLE;
  }
  image.format = PNG_FORMAT_RGBA;
  auto* rgba = static_cast<uint8_t*>(mem_alloc(PNG_IMAGE_SIZE(image)));
  if (rgba == nullptr) {
    png_image_free(&image);
    return TEXTURE_NO_MEMORY;
  }
  if (!png_image_finish_read(&image, nullptr, rgba, 0, nullptr)) {
    mem_free(rgba);
    png_image_free(&image);
    return TEXTURE_UNREADABLE;
  }
  texture.width = static_cast<int32_t>(image.width);
  texture.height = static_cast<int32_t>(image.height);
  texture.rgba = rgba;
  return add_nearest_table(texture);
}

int png_from_memory(ImportTexture& texture, const uint8_t* bytes, size_t size) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) return TEXTURE_UNREADABLE;
  return finish_png(texture, image);
}

int png_from_file(ImportTexture& texture, FILE* file) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file)) return TEXTURE_UNREADABLE;
  return finish_png(texture, image);
}

// libjpeg reports an error by calling error_exit, which must not return: it jumps back to
// the decoder's start. The manager comes first, so libjpeg's pointer to it points to this.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// A warning means damaged data (a picture cut short, a bad marker): refused like an error
// instead of shown in part. Trace messages are ignored, and nothing is printed.
void jpeg_message(j_common_ptr info, int level) {
  if (level < 0) jpeg_fail(info);
}

void jpeg_quiet(j_common_ptr) {}

void jpeg_scan_limit(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > JPEG_MAX_SCANS) jpeg_fail(info);
}

// Decodes a JPEG from memory, or from file when it is not null. The picture's size is known
// once its header is read, and is refused when too large before its texels are allocated.
int jpeg_texture(ImportTexture& texture, const uint8_t* bytes, size_t size, FILE* file) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.emit_message = jpeg_message;
  errors.manager.output_message = jpeg_quiet;
  jpeg_progress_mgr progress = {};
  progress.progress_monitor = jpeg_scan_limit;
  // The texels live in texture, not in this function's frame: they survive the jump.
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_decompress(&info);
    mem_free(texture.rgba);
    texture.rgba = nullptr;
    return TEXTURE_UNREADABLE;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  if (file != nullptr) {
    jpeg_stdio_src(&info, file);
  } else {
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  }
  jpeg_read_header(&info, TRUE);
  const int64_t pixels = int64_t{info.image_width} * info.image_height;
  if (info.image_width == 0 || info.image_height == 0 || pixels > TEXTURE_MAX_PIXELS) {
    jpeg_destroy_decompress(&info);
    return TEXTURE_UNREADABLE;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t stride = size_t{info.output_width} * 4;
  texture.rgba = static_cast<uint8_t*>(mem_alloc(stride * info.output_height));
  if (texture.rgba == nullptr) {
    jpeg_destroy_decompress(&info);
    return TEXTURE_NO_MEMORY;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = texture.rgba + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  texture.width = static_cast<int32_t>(info.output_width);
  texture.height = static_cast<int32_t>(info.output_height);
  jpeg_destroy_decompress(&info);
  return add_nearest_table(texture);
}

// A picture file in memory, told by its first bytes.
int picture_from_memory(ImportTexture& texture, const uint8_t* bytes, size_t size) {
  switch (picture_kind(bytes, size)) {
    case PICTURE_PNG:
      return png_from_memory(texture, bytes, size);
    case PICTURE_JPEG:
      return jpeg_texture(texture, bytes, size, nullptr);
    default:
      return TEXTURE_UNREADABLE;
  }
}

// Texels stored as they are (Assimp's BGRA records), for formats that keep them raw.
int raw_texels(ImportTexture& texture, const aiTexture& embedded) {
  const int64_t pixels = int64_t{embedded.mWidth} * embedded.mHeight;
  if (pixels <= 0 || pixels > TEXTURE_MAX_PIXELS || embedded.pcData == nullptr)
    return TEXTURE_UNREADABLE;
  auto* rgba = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(pixels) * 4));
  if (rgba == nullptr) return TEXTURE_NO_MEMORY;
  for (int64_t i = 0; i < pixels; ++i) {
    const aiTexel& t = embedded.pcData[i];
    uint8_t* out = rgba + 4 * i;
    out[0] = t.r;
    out[1] = t.g;
    out[2] = t.b;
    out[3] = t.a;
  }
  texture.width = static_cast<int32_t>(embedded.mWidth);
  texture.height = static_cast<int32_t>(embedded.mHeight);
  texture.rgba = rgba;
  return add_nearest_table(texture);
}

int embedded_texture(ImportTexture& texture, const aiTexture& embedded) {
  // A height of 0 means the texels are a compressed picture file of mWidth bytes.
  if (embedded.mHeight == 0) {
    return picture_from_memory(texture, reinterpret_cast<const uint8_t*>(embedded.pcData),
                               embedded.mWidth);
  }
  return raw_texels(texture, embedded);
}

// A picture file named by the model: relative names count from the model's folder, and
// either slash separates folders (models made on DOS and Windows write backslashes).
bool texture_path(char* out, size_t size, const char* name, const char* folder) {
  const bool absolute = name[0] == '/';
  const int n = absolute || folder[0] == '\0' ? std::snprintf(out, size, "%s", name)
                                              : std::snprintf(out, size, "%s/%s", folder, name);
  if (n < 0 || static_cast<size_t>(n) >= size) return false;
  for (char* p = out; *p != '\0'; ++p)
    if (*p == '\\') *p = '/';
  return true;
}

// Opens a picture file only when it is a regular file: opening a pipe or a device named by a
// hostile model would wait for ever. Null otherwise.
FILE* open_regular_file(const char* path) {
  struct stat info;
  const int fd = import_open_regular(path, &info);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

int file_texture(ImportTexture& texture, const char* name, const char* folder) {
  char path[PATH_MAX];
  if (!texture_path(path, sizeof path, name, folder)) return TEXTURE_UNREADABLE;
  FILE* file = open_regular_file(path);
  if (file == nullptr) return TEXTURE_UNREADABLE;
  uint8_t signature[sizeof PNG_SIGNATURE];
  const size_t got = std::fread(signature, 1, sizeof signature, file);
  int result = TEXTURE_UNREADABLE;
  if (std::fseek(file, 0, SEEK_SET) == 0) {
    switch (picture_kind(signature, got)) {
      case PICTURE_PNG:
        result = png_from_file(texture, file);
        break;
      case PICTURE_JPEG:
        result = jpeg_texture(texture, nullptr, 0, file);
        break;
      default:
        break;
    }
  }
  std::fclose(file);
  return result;
}

// The fraction of t above the whole number below it (0 <= result < 1), without the library's
// floor, which is a call on plain SSE2.
float fraction(float t) {
  const float f = t - static_cast<float>(static_cast<int64_t>(t));
  return f < 0.0f ? f + 1.0f : f;
}

float wrap(float t, TextureWrap mode) {
  if (!(t > -1e9f && t < 1e9f)) return 0.0f;  // not a number, or too far out to wrap
  switch (mode) {
    case TEXTURE_CLAMP:
      return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    case TEXTURE_MIRROR: {
      const float period = 2.0f * fraction(t * 0.5f);  // 0..2
      return period > 1.0f ? 2.0f - period : period;
    }
    default:
      return fraction(t);
  }
}

int texel(float t, int32_t size) {
  const int i = static_cast<int>(t * static_cast<float>(size));
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

struct LinearTable {
  float value[256];
  LinearTable() {
    for (int i = 0; i < 256; ++i) value[i] = srgb_to_linear(static_cast<float>(i) / 255.0f);
  }
};

}  // namespace

int texture_load(ImportTexture& texture, const aiScene* scene, const char* name,
                 const char* folder) {
  texture = ImportTexture{};
  if (name == nullptr || name[0] == '\0') return TEXTURE_UNREADABLE;
  if (const aiTexture* embedded = scene->GetEmbeddedTexture(name))
    return embedded_texture(texture, *embedded);
  if (name[0] == '*') return TEXTURE_UNREADABLE;  // an embedded picture that is not there
  return file_texture(texture, name, folder);
}

void texture_free(ImportTexture& texture) {
  mem_free(texture.rgba);
  mem_free(texture.nearest);
  texture = ImportTexture{};
}

int64_t texture_texel(const ImportTexture& texture, float u, float v) {
  const int x = texel(wrap(u, texture.wrap_u), texture.width);
  const int y = texel(1.0f - wrap(v, texture.wrap_v), texture.height);
  return int64_t{y} * texture.width + x;
}

LinearRgb texture_colour(const ImportTexture& texture, int64_t texel) {
  static const LinearTable linear;
  const uint8_t* t = texture.rgba + 4 * texel;
  return {linear.value[t[0]], linear.value[t[1]], linear.value[t[2]]};
}

int texture_geo_colour(ImportTexture& texture, int64_t texel) {
  int8_t& known = texture.nearest[texel];
  if (known < 0) known = static_cast<int8_t>(nearest_geo_colour(texture_colour(texture, texel)));
  return known;
}
