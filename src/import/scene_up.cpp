// The up axis from Assimp's scene: the metadata its FBX reader keeps, and the name of the reader
// that read the file, which Assimp keeps in every scene.

#include "import/scene_up.h"

#include <assimp/commonMetaData.h>
#include <assimp/scene.h>

#include <cstring>

namespace {

// Readers of formats whose files are always +Z up, by the start of the name Assimp gives them.
constexpr const char* Z_UP_READERS[] = {"Blender 3D Importer", "3mf Importer"};

bool reader_is(const aiMetadata& metadata, const char* name) {
  aiString reader;
  return metadata.Get(AI_METADATA_SOURCE_FORMAT, reader) &&
         std::strncmp(reader.C_Str(), name, std::strlen(name)) == 0;
}

}  // namespace

ImportUp scene_up_axis(const aiScene* scene) {
  if (scene == nullptr || scene->mMetaData == nullptr) return IMPORT_UP_NONE;
  const aiMetadata& metadata = *scene->mMetaData;
  int32_t axis = 0, sign = 0;
  // FBX: the axis 0, 1 or 2 (X, Y, Z) and its sign, 1 or -1.
  if (metadata.Get("UpAxis", axis) && metadata.Get("UpAxisSign", sign) && axis >= 0 && axis <= 2 &&
      (sign == 1 || sign == -1))
    return static_cast<ImportUp>(1 + 2 * axis + (sign < 0 ? 1 : 0));
  for (const char* reader : Z_UP_READERS) {
    if (reader_is(metadata, reader)) return IMPORT_UP_POS_Z;
  }
  return IMPORT_UP_NONE;
}
