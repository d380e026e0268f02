#pragma once
// The steps of the import, apart so that the benchmark can time the work after Assimp's read
// against the read itself. Internal to the import module and its benchmark.

#include "import/import.h"

struct aiScene;
struct MeshStreamBuilder;

// The scene's meshes as faces of the stream, with their colours; `path` is the model file's
// (its folder holds external textures; glTF files keep colours in linear light). A LOAD_
// result. Part of the reader.
int scene_to_stream(const aiScene* scene, const char* path, const ImportOptions& options,
                    MeshStreamBuilder& out);
// Normalising, turning, cutting, fitting the limits (joining triangles, simplifying) and
// framing; a LOAD_ result.
int import_shape(ImportMesh& mesh, const ImportOptions& options, ImportReport& report);
