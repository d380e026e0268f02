// The up axes' names, and the quarter turns that make a model's up axis +Y.

#include "import/up_axis.h"

#include "import/import_mesh.h"

namespace {

constexpr const char* NAMES[] = {"", "+X", "-X", "+Y", "-Y", "+Z", "-Z"};

}  // namespace

bool import_up_parse(const char* text, ImportUp* up) {
  if (text == nullptr || (text[0] != '+' && text[0] != '-') || text[1] == '\0' || text[2] != '\0')
    return false;
  const char letter = static_cast<char>(text[1] & ~0x20);  // upper case
  if (letter < 'X' || letter > 'Z') return false;
  *up = static_cast<ImportUp>(1 + 2 * (letter - 'X') + (text[0] == '-' ? 1 : 0));
  return true;
}

bool import_up_valid(const char* text) {
  ImportUp up;
  return import_up_parse(text, &up);
}

const char* import_up_name(ImportUp up) {
  return up <= IMPORT_UP_NEG_Z ? NAMES[up] : "";
}

// Quarter turns only, so every coordinate keeps its exact value; a rotation, never a mirror, so
// the faces keep their way round. +Z up turns the file's -Y to the front, as Blender's front
// view shows it, and is the turn Assimp makes of a Collada file that says Z_UP; +X up is its
// turn of X_UP.
void mesh_turn_upright(ImportMesh& mesh, ImportUp up) {
  for (int64_t i = 0; i < mesh.vertices.count; ++i) {
    Vec3d& p = mesh.vertices[i];
    const Vec3d q = p;
    switch (up) {
      case IMPORT_UP_POS_X:
        p = {-q.y, q.x, q.z};
        break;
      case IMPORT_UP_NEG_X:
        p = {q.y, -q.x, q.z};
        break;
      case IMPORT_UP_NEG_Y:
        p = {q.x, -q.y, -q.z};
        break;
      case IMPORT_UP_POS_Z:
        p = {q.x, q.z, -q.y};
        break;
      case IMPORT_UP_NEG_Z:
        p = {q.x, -q.z, q.y};
        break;
      default:
        return;
    }
  }
}
