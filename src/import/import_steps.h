#pragma once
// The steps of the import, apart so that the benchmark can time the work after Assimp's read
// against the read itself. Internal to the import module and its benchmark.

#include "import/import.h"

struct aiScene;

// The post-processing Assimp reads models with: node transforms applied to the vertices, and
// the scene checked for indices and counts that do not hold.
unsigned import_read_flags();
// The scene's meshes as polygons of the mesh, with their colours; `path` is the model file's
// (its folder holds external textures; glTF files keep colours in linear light). A LOAD_
// result.
int scene_to_mesh(const aiScene* scene, const char* path, const ImportOptions& options,
                  ImportMesh& mesh, ImportReport& report);
// Normalising, turning, cutting, fitting the limits (joining triangles, simplifying) and
// framing; a LOAD_ result.
int import_shape(ImportMesh& mesh, const ImportOptions& options, ImportReport& report);
