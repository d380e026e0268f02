// The up axis from Assimp's scene: the metadata its FBX reader keeps, and the name of the reader
// that read the file, which Assimp keeps in every scene.

#include "import/scene_up.h"

#include <assimp/commonMetaData.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>

namespace {

// Readers of formats whose files are always +Z up, by the start of the name Assimp gives them.
constexpr const char* Z_UP_READERS[] = {"Blender 3D Importer", "3mf Importer"};

bool reader_is(const aiMetadata& metadata, const char* name) {
  aiString reader;
  return metadata.Get(AI_METADATA_SOURCE_FORMAT, reader) &&
         std::strncmp(reader.C_Str(), name, std::strlen(name)) == 0;
}

// The quarter turn that stands `up` upright, as mesh_turn_upright makes it: row r holds the
// file's coordinates that make coordinate r.
bool upright_turn(ImportUp up, float turn[3][3]) {
  static const float TURNS[][3][3] = {
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // +X
      {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},   // -X
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // +Y
      {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // -Y
      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // +Z
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // -Z
  };
  if (up < IMPORT_UP_POS_X || up > IMPORT_UP_NEG_Z) return false;
  std::memcpy(turn, TURNS[up - 1], sizeof TURNS[0]);
  return true;
}

}  // namespace

ImportUp scene_take_back_turn(aiScene* scene) {
  if (scene == nullptr || scene->mRootNode == nullptr || scene->mMetaData == nullptr ||
      !(reader_is(*scene->mMetaData, "Collada Importer") ||
        reader_is(*scene->mMetaData, "Discreet 3DS Importer")))
    return IMPORT_UP_NONE;
  aiMatrix4x4& root = scene->mRootNode->mTransformation;
  const float m[3][3] = {
      {root.a1, root.a2, root.a3}, {root.b1, root.b2, root.b3}, {root.c1, root.c2, root.c3}};
  // The readers scale the turn by the file's unit: each row holds one entry of that size.
  const float scale = std::fabs(m[0][0]) + std::fabs(m[0][1]) + std::fabs(m[0][2]);
  if (!(scale > 0) || root.a4 != 0 || root.b4 != 0 || root.c4 != 0) return IMPORT_UP_NONE;
  for (unsigned axis = IMPORT_UP_POS_X; axis <= IMPORT_UP_NEG_Z; ++axis) {
    const auto up = static_cast<ImportUp>(axis);
    float turn[3][3];
    upright_turn(up, turn);
    bool same = up != IMPORT_UP_POS_Y;
    for (int r = 0; r < 3 && same; ++r) {
      for (int c = 0; c < 3; ++c) same = same && m[r][c] == turn[r][c] * scale;
    }
    if (!same) continue;
    root = aiMatrix4x4(scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1);
    return up;
  }
  return IMPORT_UP_NONE;
}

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
