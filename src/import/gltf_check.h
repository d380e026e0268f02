#pragma once
// glTF files checked before Assimp reads them. Assimp follows a glTF's node tree, and the
// JSON it is written in, by recursion: a tree nested 20,000 deep (a file of 400 KB) runs it off
// its stack, and a node that is its own child never ends. And it believes a binary glTF's
// chunk lengths: a 452-byte file whose JSON chunk claims 4 GB makes it reserve them.

#include <cstddef>

// Nodes nested deeper than this are refused: real scenes nest a few dozen levels.
constexpr int GLTF_MAX_NODE_DEPTH = 1000;
// JSON nested deeper than this is refused: a glTF's own structure needs about ten levels.
constexpr int GLTF_MAX_JSON_DEPTH = 1000;

// Whether Assimp reads the file as glTF: a name ending in .gltf or .glb (any case), or the
// binary glTF's magic at its start.
bool is_gltf(const char* path, const char* head, size_t head_size);
// Why a glTF file (the whole of it) must be refused: "file ends too early" for a binary glTF
// whose chunk runs past the end of the file, "nodes nested too deep" for a node tree deeper
// than GLTF_MAX_NODE_DEPTH or JSON deeper than GLTF_MAX_JSON_DEPTH, "damaged file" for a node
// that is its own ancestor. Null otherwise: what else is wrong is Assimp's to find.
const char* gltf_refusal(const char* file, size_t size);
