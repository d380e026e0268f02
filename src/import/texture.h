#pragma once
// The pictures a model's materials name, decoded for colour sampling: embedded in the model
// file or lying in its folder tree (found in any letter case, never outside it), in PNG, JPEG,
// TGA, BMP, PSD, GIF, HDR or PNM, or as the raw texels some formats store. Each picture is
// decoded once per model however many materials name it, and the texels of one model are
// bounded in all. A picture that cannot be read leaves its materials their colour, and
// standard error says why.

#include <cstdint>

#include "import/buffer.h"
#include "import/colour_match.h"
#include "import/model_folder.h"

struct aiScene;
struct aiTexture;

constexpr int TEXTURE_OK = 0;
constexpr int TEXTURE_UNREADABLE = -1;  // missing, outside the tree, damaged, too large
constexpr int TEXTURE_NO_MEMORY = -2;

// The largest picture decoded: far more than a face of a 320x200 picture can show, and a
// bound on what a small compressed file can make the import allocate.
constexpr int64_t TEXTURE_MAX_PIXELS = 4096 * 4096;
// The texels one model may decode in all: four pictures of the largest size (some 320 MB with
// their tables of nearest colours). A picture past it is not decoded.
constexpr int64_t TEXTURE_MAX_MODEL_TEXELS = 4 * TEXTURE_MAX_PIXELS;
// The largest picture file read: room for an uncompressed picture of the largest size in
// 16-bit colour with its layers.
constexpr int64_t TEXTURE_MAX_FILE_BYTES = 256 << 20;

enum TextureWrap : uint8_t { TEXTURE_REPEAT, TEXTURE_CLAMP, TEXTURE_MIRROR };

struct TexturePicture {
  int32_t width, height;
  uint8_t* rgba;    // width x height texels of 4 bytes, top row first (platform/mem.h)
  int8_t* nearest;  // each texel's GEO colour once asked for, -1 before (platform/mem.h)
};

// A material's view of a picture, which the cache holds.
struct ImportTexture {
  TexturePicture* picture;
  TextureWrap wrap_u, wrap_v;
};

// The pictures of one model, each decoded the first time it is named: by the name as given,
// and by the file it turns out to be (or the embedded picture), so that other names for the
// same file find it too.
struct TextureCache {
  struct Entry {
    uint64_t id[2];  // the file's device and inode, or ~0 and the embedded picture's address
    int result;
    TexturePicture* picture;  // TEXTURE_OK only (platform/mem.h)
  };
  struct Key {
    uint64_t hash;
    int32_t entry;  // -1 where the slot is free
    char* name;     // a name as given (platform/mem.h), or null for an entry's identity
  };
  ModelFolder folder;
  bool has_folder = false;
  ImportBuffer<Entry> entries;
  ImportBuffer<Key> keys;  // open addressing, a power of two long
  int64_t keys_used = 0;
  int64_t texels_left = 0;
  int32_t unread = 0;  // pictures that could not be read

  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();
};

// Makes the cache of the model at model_path, its folder tree the one that file names count
// from (resolved now; when it cannot be, only embedded pictures can be read).
void texture_cache_open(TextureCache& cache, const char* model_path);
// The picture a material names: embedded in the scene, else a file of the model's folder tree
// (see model_folder_open_named). TEXTURE_OK with texture.picture set (wrap modes left to the
// caller), TEXTURE_UNREADABLE with the reason said on standard error the first time, or
// TEXTURE_NO_MEMORY.
int texture_cache_get(TextureCache& cache, const aiScene* scene, const char* name,
                      ImportTexture& texture);

// The texel at texture coordinates (u, v), v counted upward from the picture's bottom row.
int64_t texture_texel(const ImportTexture& texture, float u, float v);
// A texel's colour in linear light.
LinearRgb texture_colour(const ImportTexture& texture, int64_t texel);
// The GEO colour nearest to a texel, matched the first time it is asked for.
int texture_geo_colour(ImportTexture& texture, int64_t texel);
