#pragma once
// The pictures a model's materials name, decoded for colour sampling: embedded in the model
// file (PNG, JPEG, or the raw texels some formats store) or lying beside it as PNG or JPEG
// files. Other picture formats are not decoded; such a material keeps its colour.

#include <cstdint>

#include "import/colour_match.h"

struct aiScene;

constexpr int TEXTURE_OK = 0;
constexpr int TEXTURE_UNREADABLE = -1;  // missing, not a PNG or JPEG, damaged or too large
constexpr int TEXTURE_NO_MEMORY = -2;

// The largest picture decoded: far more than a face of a 320x200 picture can show, and a
// bound on what a small compressed file can make the import allocate.
constexpr int64_t TEXTURE_MAX_PIXELS = 4096 * 4096;

enum TextureWrap : uint8_t { TEXTURE_REPEAT, TEXTURE_CLAMP, TEXTURE_MIRROR };

struct ImportTexture {
  int32_t width, height;
  uint8_t* rgba;    // width x height texels of 4 bytes, top row first (platform/mem.h)
  int8_t* nearest;  // each texel's GEO colour once asked for, -1 before (platform/mem.h)
  TextureWrap wrap_u, wrap_v;
};

// Decodes the picture `name` of a material: one embedded in the scene, else a file, a relative
// name counted from `folder` (the model's own). Only regular files are opened.
int texture_load(ImportTexture& texture, const aiScene* scene, const char* name,
                 const char* folder);
void texture_free(ImportTexture& texture);
// The texel at texture coordinates (u, v), v counted upward from the picture's bottom row.
int64_t texture_texel(const ImportTexture& texture, float u, float v);
// A texel's colour in linear light.
LinearRgb texture_colour(const ImportTexture& texture, int64_t texel);
// The GEO colour nearest to a texel, matched the first time it is asked for.
int texture_geo_colour(ImportTexture& texture, int64_t texel);
