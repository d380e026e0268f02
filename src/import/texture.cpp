// Texture decoding with libpng's simplified reader, and nearest-texel sampling.

#include "import/texture.h"

#include <assimp/scene.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/mem.h"

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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
  if (size < sizeof PNG_SIGNATURE || std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0)
    return TEXTURE_UNREADABLE;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) return TEXTURE_UNREADABLE;
  return finish_png(texture, image);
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
    return png_from_memory(texture, reinterpret_cast<const uint8_t*>(embedded.pcData),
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
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  FILE* file = nullptr;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

int file_texture(ImportTexture& texture, const char* name, const char* folder) {
  char path[PATH_MAX];
  if (!texture_path(path, sizeof path, name, folder)) return TEXTURE_UNREADABLE;
  FILE* file = open_regular_file(path);
  if (file == nullptr) return TEXTURE_UNREADABLE;
  uint8_t signature[sizeof PNG_SIGNATURE];
  if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
      std::memcmp(signature, PNG_SIGNATURE, sizeof signature) != 0 ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return TEXTURE_UNREADABLE;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  int result = TEXTURE_UNREADABLE;
  if (png_image_begin_read_from_stdio(&image, file)) result = finish_png(texture, image);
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
