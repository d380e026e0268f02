#pragma once
// The up axis a scene read by Assimp states: FBX's global settings (kept as Assimp's scene
// metadata), and the formats whose files are always one way up (Blender's and 3MF's +Z). Assimp
// itself turns Collada files (by their <up_axis>) and 3DS files to +Y as it reads them: they
// state nothing more here.

#include "import/up_axis.h"

struct aiScene;

ImportUp scene_up_axis(const aiScene* scene);
