// Texture decoding (PNG with libpng's simplified reader, JPEG with libjpeg, the other formats
// with stb_image), the cache of a model's pictures, and nearest-texel sampling.

#include "import/texture.h"

#include <assimp/scene.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "import/texture_stb.h"
#include "platform/mem.h"

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t JPEG_SIGNATURE[3] = {0xFF, 0xD8, 0xFF};
// A progressive JPEG may hold any number of scans, each a pass over the whole picture; real
// files have a dozen or so.
constexpr int JPEG_MAX_SCANS = 100;
// Reasons said on standard error for one model; a model naming thousands of missing pictures
// would bury everything else.
constexpr int32_t MAX_REASONS_SAID = 16;

// What a decoder may still use, and why it refused.
struct Decoding {
  int64_t texels_left;
  const char* why;
};

// The picture's size is known once its header is read: what is too large is refused before
// anything is allocated for its texels.
bool admit(int64_t width, int64_t height, Decoding& d) {
  if (width <= 0 || height <= 0) {
    d.why = "a picture of no texels";
  } else if (width * height > TEXTURE_MAX_PIXELS) {
    d.why = "more than 4096 x 4096 texels";
  } else if (width * height > d.texels_left) {
    d.why = "the model's pictures would pass 67,108,864 texels";
  } else {
    return true;
  }
  return false;
}

// A picture of decoded texels (a platform/mem.h block it takes over), with its table of
// nearest colours, none matched yet.
int make_picture(TexturePicture** out, int32_t width, int32_t height, uint8_t* rgba) {
  const auto texels = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto* picture = static_cast<TexturePicture*>(mem_alloc(sizeof(TexturePicture)));
  auto* nearest = static_cast<int8_t*>(mem_alloc(texels));
  if (picture == nullptr || nearest == nullptr) {
    mem_free(picture);
    mem_free(nearest);
    mem_free(rgba);
    return TEXTURE_NO_MEMORY;
  }
  std::memset(nearest, 0xFF, texels);
  *picture = {width, height, rgba, nearest};
  *out = picture;
  return TEXTURE_OK;
}

int png_picture(TexturePicture** out, const uint8_t* bytes, size_t size, Decoding& d) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  d.why = "damaged";
  if (!png_image_begin_read_from_memory(&image, bytes, size)) return TEXTURE_UNREADABLE;
  if (!admit(image.width, image.height, d)) {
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
    d.why = "damaged";
    return TEXTURE_UNREADABLE;
  }
  return make_picture(out, static_cast<int32_t>(image.width), static_cast<int32_t>(image.height),
                      rgba);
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

// The texels live in a block the jump cannot lose: `rgba` is the caller's.
int jpeg_decode(uint8_t** rgba, int32_t* width, int32_t* height, const uint8_t* bytes, size_t size,
                Decoding& d) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.emit_message = jpeg_message;
  errors.manager.output_message = jpeg_quiet;
  jpeg_progress_mgr progress = {};
  progress.progress_monitor = jpeg_scan_limit;
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_decompress(&info);
    mem_free(*rgba);
    *rgba = nullptr;
    d.why = "damaged";
    return TEXTURE_UNREADABLE;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (!admit(info.image_width, info.image_height, d)) {
    jpeg_destroy_decompress(&info);
    return TEXTURE_UNREADABLE;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t stride = size_t{info.output_width} * 4;
  *rgba = static_cast<uint8_t*>(mem_alloc(stride * info.output_height));
  if (*rgba == nullptr) {
    jpeg_destroy_decompress(&info);
    return TEXTURE_NO_MEMORY;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = *rgba + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  *width = static_cast<int32_t>(info.output_width);
  *height = static_cast<int32_t>(info.output_height);
  jpeg_destroy_decompress(&info);
  return TEXTURE_OK;
}

int jpeg_picture(TexturePicture** out, const uint8_t* bytes, size_t size, Decoding& d) {
  uint8_t* rgba = nullptr;
  int32_t width = 0, height = 0;
  const int result = jpeg_decode(&rgba, &width, &height, bytes, size, d);
  return result == TEXTURE_OK ? make_picture(out, width, height, rgba) : result;
}

int stb_picture(TexturePicture** out, const uint8_t* bytes, size_t size, Decoding& d) {
  int32_t width = 0, height = 0;
  if (!stb_picture_size(bytes, size, &width, &height)) {
    d.why = "not a picture format ZOLT reads";
    return TEXTURE_UNREADABLE;
  }
  if (!admit(width, height, d)) return TEXTURE_UNREADABLE;
  bool no_memory = false;
  uint8_t* rgba = stb_picture_decode(bytes, size, &no_memory);
  if (rgba == nullptr) {
    d.why = "damaged";
    return no_memory ? TEXTURE_NO_MEMORY : TEXTURE_UNREADABLE;
  }
  return make_picture(out, width, height, rgba);
}

// A picture file in memory, told by its first bytes (the formats stb_image reads by trying
// each, TGA having no signature).
int picture_from_memory(TexturePicture** out, const uint8_t* bytes, size_t size, Decoding& d) {
  if (size >= sizeof PNG_SIGNATURE && std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
    return png_picture(out, bytes, size, d);
  if (size >= sizeof JPEG_SIGNATURE &&
      std::memcmp(bytes, JPEG_SIGNATURE, sizeof JPEG_SIGNATURE) == 0)
    return jpeg_picture(out, bytes, size, d);
  return stb_picture(out, bytes, size, d);
}

// Texels stored as they are (Assimp's BGRA records), for formats that keep them raw; a height
// of 0 means the texels are a compressed picture file of mWidth bytes.
int embedded_picture(TexturePicture** out, const aiTexture& embedded, Decoding& d) {
  if (embedded.pcData == nullptr) {
    d.why = "damaged";
    return TEXTURE_UNREADABLE;
  }
  if (embedded.mHeight == 0)
    return picture_from_memory(out, reinterpret_cast<const uint8_t*>(embedded.pcData),
                               embedded.mWidth, d);
  if (!admit(embedded.mWidth, embedded.mHeight, d)) return TEXTURE_UNREADABLE;
  const int64_t texels = int64_t{embedded.mWidth} * embedded.mHeight;
  auto* rgba = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(texels) * 4));
  if (rgba == nullptr) return TEXTURE_NO_MEMORY;
  for (int64_t i = 0; i < texels; ++i) {
    const aiTexel& t = embedded.pcData[i];
    uint8_t* texel = rgba + 4 * i;
    texel[0] = t.r;
    texel[1] = t.g;
    texel[2] = t.b;
    texel[3] = t.a;
  }
  return make_picture(out, static_cast<int32_t>(embedded.mWidth),
                      static_cast<int32_t>(embedded.mHeight), rgba);
}

// Why a file a model names cannot be opened, from open's errno.
const char* open_refusal(int error) {
  switch (error) {
    case EACCES:
      return "it lies outside the model's folder";
    case ENOENT:
    case ENOTDIR:
      return "not found";
    case EISDIR:
    case EINVAL:
      return "not a regular file";
    case ENAMETOOLONG:
      return "name too long";
    default:
      return "cannot be opened";
  }
}

// The picture file at fd, read whole (a file that shrinks while read is decoded as far as it
// went).
int file_picture(TexturePicture** out, int fd, const struct stat& info, Decoding& d) {
  if (info.st_size > TEXTURE_MAX_FILE_BYTES) {
    d.why = "a file larger than 256 MB";
    return TEXTURE_UNREADABLE;
  }
  if (info.st_size <= 0) {
    d.why = "an empty file";
    return TEXTURE_UNREADABLE;
  }
  ImportBuffer<uint8_t> bytes;
  if (!bytes.resize(info.st_size)) return TEXTURE_NO_MEMORY;
  int64_t got = 0;
  while (got < bytes.count) {
    const ssize_t n = read(fd, bytes.data + got, static_cast<size_t>(bytes.count - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      d.why = "cannot be read";
      return TEXTURE_UNREADABLE;
    }
    if (n == 0) break;
    got += n;
  }
  return picture_from_memory(out, bytes.data, static_cast<size_t>(got), d);
}

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

uint64_t name_hash(const char* name) {
  uint64_t h = 0xCBF29CE484222325u;
  for (const char* c = name; *c != '\0'; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 0x100000001B3u;
  return mix(h);
}

uint64_t id_hash(const uint64_t id[2]) {
  return mix(mix(id[0]) ^ id[1]);
}

template <typename Same>
int32_t find_key(const TextureCache& cache, uint64_t hash, Same same) {
  if (cache.keys.count == 0) return -1;
  const uint64_t mask = static_cast<uint64_t>(cache.keys.count - 1);
  for (uint64_t at = hash & mask;; at = (at + 1) & mask) {
    const TextureCache::Key& key = cache.keys[static_cast<int64_t>(at)];
    if (key.entry < 0) return -1;
    if (key.hash == hash && same(key)) return key.entry;
  }
}

void place_key(ImportBuffer<TextureCache::Key>& keys, const TextureCache::Key& key) {
  const uint64_t mask = static_cast<uint64_t>(keys.count - 1);
  uint64_t at = key.hash & mask;
  while (keys[static_cast<int64_t>(at)].entry >= 0) at = (at + 1) & mask;
  keys[static_cast<int64_t>(at)] = key;
}

// Adds a key (taking over `name`), the table at most half full; false when out of memory
// (`name` released).
bool add_key(TextureCache& cache, uint64_t hash, int32_t entry, char* name) {
  if (2 * (cache.keys_used + 1) > cache.keys.count) {
    ImportBuffer<TextureCache::Key> grown;
    if (!grown.resize(cache.keys.count < 16 ? 16 : 2 * cache.keys.count)) {
      mem_free(name);
      return false;
    }
    for (int64_t i = 0; i < grown.count; ++i) grown[i].entry = -1;
    for (int64_t i = 0; i < cache.keys.count; ++i) {
      if (cache.keys[i].entry >= 0) place_key(grown, cache.keys[i]);
    }
    grown.move_to(cache.keys);
  }
  place_key(cache.keys, {hash, entry, name});
  ++cache.keys_used;
  return true;
}

// Says on standard error why a picture is not shown, its name with anything that is not
// printable replaced, and only for the first few.
void say_unread(TextureCache& cache, const char* name, const char* why) {
  if (++cache.unread > MAX_REASONS_SAID) return;
  char shown[256];
  size_t n = 0;
  for (const char* c = name; *c != '\0' && n + 1 < sizeof shown; ++c)
    shown[n++] = static_cast<uint8_t>(*c) < 0x20 || *c == 0x7F ? '?' : *c;
  shown[n] = '\0';
  std::fprintf(
      stderr, "Texture \"%s\" not read: %s; its material's colour shows%s\n", shown, why,
      cache.unread == MAX_REASONS_SAID ? " (further textures not read are not listed)" : "");
}

// Decodes the picture of a new entry with identity `id` (an embedded one, or the open file fd)
// and adds the entry with its key; its index in *entry. TEXTURE_NO_MEMORY when out of memory.
int add_picture(TextureCache& cache, const char* name, const uint64_t id[2],
                const aiTexture* embedded, int fd, const struct stat& info, int32_t* entry) {
  Decoding d = {cache.texels_left, "damaged"};
  TexturePicture* picture = nullptr;
  const int result = embedded != nullptr ? embedded_picture(&picture, *embedded, d)
                                         : file_picture(&picture, fd, info, d);
  if (result == TEXTURE_NO_MEMORY) return result;
  if (!cache.entries.push({{id[0], id[1]}, result, picture})) {
    if (picture != nullptr) {
      mem_free(picture->rgba);
      mem_free(picture->nearest);
      mem_free(picture);
    }
    return TEXTURE_NO_MEMORY;
  }
  *entry = static_cast<int32_t>(cache.entries.count - 1);
  if (result == TEXTURE_OK) {
    cache.texels_left -= int64_t{picture->width} * picture->height;
  } else {
    say_unread(cache, name, d.why);
  }
  return add_key(cache, id_hash(id), *entry, nullptr) ? TEXTURE_OK : TEXTURE_NO_MEMORY;
}

// The entry of a name not seen before: the embedded picture or file it names, found by what it
// is so that each is decoded once, or a new entry that says why it cannot be read.
int resolve(TextureCache& cache, const aiScene* scene, const char* name, int32_t* entry) {
  const aiTexture* embedded = name[0] != '\0' ? scene->GetEmbeddedTexture(name) : nullptr;
  uint64_t id[2] = {~uint64_t{0}, reinterpret_cast<uintptr_t>(embedded)};
  const char* why = nullptr;
  int fd = -1;
  struct stat info = {};
  if (embedded == nullptr) {
    if (name[0] == '\0') {
      why = "no name";
    } else if (name[0] == '*') {
      why = "no such picture in the model file";
    } else if (!cache.has_folder) {
      why = "the model's folder cannot be read";
    } else if ((fd = model_folder_open_named(cache.folder, name, &info)) < 0) {
      why = open_refusal(errno);
    } else {
      id[0] = static_cast<uint64_t>(info.st_dev);
      id[1] = static_cast<uint64_t>(info.st_ino);
    }
  }
  if (why != nullptr) {
    if (!cache.entries.push({{0, 0}, TEXTURE_UNREADABLE, nullptr})) return TEXTURE_NO_MEMORY;
    *entry = static_cast<int32_t>(cache.entries.count - 1);
    say_unread(cache, name, why);
    return TEXTURE_OK;
  }
  *entry = find_key(cache, id_hash(id), [&](const TextureCache::Key& key) {
    const TextureCache::Entry& e = cache.entries[key.entry];
    return key.name == nullptr && e.id[0] == id[0] && e.id[1] == id[1];
  });
  int result = TEXTURE_OK;
  if (*entry < 0) result = add_picture(cache, name, id, embedded, fd, info, entry);
  if (fd >= 0) close(fd);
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

TextureCache::~TextureCache() {
  for (int64_t i = 0; i < keys.count; ++i) mem_free(keys[i].name);
  for (int64_t i = 0; i < entries.count; ++i) {
    if (TexturePicture* picture = entries[i].picture) {
      mem_free(picture->rgba);
      mem_free(picture->nearest);
      mem_free(picture);
    }
  }
}

void texture_cache_open(TextureCache& cache, const char* model_path) {
  cache.has_folder = model_folder_of(cache.folder, model_path);
  cache.texels_left = TEXTURE_MAX_MODEL_TEXELS;
}

int texture_cache_get(TextureCache& cache, const aiScene* scene, const char* name,
                      ImportTexture& texture) {
  texture = ImportTexture{};
  if (name == nullptr) name = "";
  const uint64_t hash = name_hash(name);
  int32_t entry = find_key(cache, hash, [&](const TextureCache::Key& key) {
    return key.name != nullptr && std::strcmp(key.name, name) == 0;
  });
  if (entry < 0) {
    if (resolve(cache, scene, name, &entry) != TEXTURE_OK) return TEXTURE_NO_MEMORY;
    const size_t length = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(mem_alloc(length));
    if (copy == nullptr) return TEXTURE_NO_MEMORY;
    std::memcpy(copy, name, length);
    if (!add_key(cache, hash, entry, copy)) return TEXTURE_NO_MEMORY;
  }
  texture.picture = cache.entries[entry].picture;
  return cache.entries[entry].result;
}

int64_t texture_texel(const ImportTexture& texture, float u, float v) {
  const TexturePicture& picture = *texture.picture;
  const int x = texel(wrap(u, texture.wrap_u), picture.width);
  const int y = texel(1.0f - wrap(v, texture.wrap_v), picture.height);
  return int64_t{y} * picture.width + x;
}

LinearRgb texture_colour(const ImportTexture& texture, int64_t texel) {
  static const LinearTable linear;
  const uint8_t* t = texture.picture->rgba + 4 * texel;
  return {linear.value[t[0]], linear.value[t[1]], linear.value[t[2]]};
}

int texture_geo_colour(ImportTexture& texture, int64_t texel) {
  int8_t& known = texture.picture->nearest[texel];
  if (known < 0) known = static_cast<int8_t>(nearest_geo_colour(texture_colour(texture, texel)));
  return known;
}
