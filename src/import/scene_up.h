#pragma once
// The up axis a scene read by Assimp states: FBX's global settings (kept as Assimp's scene
// metadata), and the formats whose files are always one way up (Blender's and 3MF's +Z).
// Assimp itself turns Collada files (by their <up_axis>) and 3DS files (always +Z up) to +Y as
// it reads them, by a quarter turn of the scene's root; the import takes that turn back and
// makes it itself, so that an up axis the user names counts from the file's own coordinates
// in every format (--up +Z on a Collada file that says Z_UP turns it once, not twice).

#include "import/up_axis.h"

struct aiScene;

ImportUp scene_up_axis(const aiScene* scene);
// Takes back the quarter turn Assimp's Collada and 3DS readers give the root of a scene they
// read (before its nodes' transforms are applied to the vertices): the axis the turn stood up,
// which the import then turns up in the same way, or IMPORT_UP_NONE when the root holds no such
// turn.
ImportUp scene_take_back_turn(aiScene* scene);
