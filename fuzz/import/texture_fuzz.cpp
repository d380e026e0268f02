// Feeds arbitrary bytes to the texture decoders as a picture embedded in a model (PNG, JPEG,
// and the formats stb_image reads, told by the bytes), and checks what the cache promises: a
// result from its set, a picture within the size bounds on success, every texel reachable
// through sampling, and no block left behind.

#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "import/texture.h"
#include "platform/mem.h"

namespace {

// Pictures larger than this only make the run slower.
constexpr size_t MAX_PICTURE_BYTES = 256 * 1024;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > MAX_PICTURE_BYTES) return 0;
  // A scene holding the bytes as its one embedded picture, named "*0".
  aiScene scene;
  scene.mNumTextures = 1;
  scene.mTextures = new aiTexture*[1];
  scene.mTextures[0] = new aiTexture;
  aiTexture& embedded = *scene.mTextures[0];
  embedded.mWidth = static_cast<unsigned>(size);
  embedded.mHeight = 0;
  embedded.pcData = reinterpret_cast<aiTexel*>(new char[size]);
  std::memcpy(embedded.pcData, data, size);
  const long live = mem_live_blocks();
  {
    TextureCache cache;
    texture_cache_open(cache, "fuzz.obj");
    ImportTexture texture;
    const int result = texture_cache_get(cache, &scene, "*0", texture);
    check(result == TEXTURE_OK || result == TEXTURE_UNREADABLE || result == TEXTURE_NO_MEMORY);
    if (result == TEXTURE_OK) {
      const TexturePicture& p = *texture.picture;
      check(p.width > 0 && p.height > 0 && int64_t{p.width} * p.height <= TEXTURE_MAX_PIXELS);
      // The bottom right corner, clamped, is the last texel: every texel can be sampled.
      texture.wrap_u = texture.wrap_v = TEXTURE_CLAMP;
      const int64_t last = texture_texel(texture, 1.0f, 0.0f);
      check(last == int64_t{p.width} * p.height - 1);
      volatile int colour = texture_geo_colour(texture, last);
      (void)colour;
    }
    // The same name again is the same picture, read once.
    ImportTexture again;
    check(texture_cache_get(cache, &scene, "*0", again) == result &&
          again.picture == texture.picture);
  }
  check(mem_live_blocks() == live);
  return 0;
}
