// Feeds arbitrary bytes to the model import as a model file, and checks what the import
// promises: a result from its set, an object within the object's limits whose every index is
// in range on success, an empty object on failure, and no block left behind either way.
//
// Assimp chooses its reader by the file's extension, so the input's first bytes choose it: a
// PLY header, an STL ("solid", or a binary STL's size), else OBJ. Assimp itself is not
// instrumented; what is fuzzed is the import's handling of whatever Assimp makes of the bytes.
// Leaks inside Assimp are not counted (see __lsan_default_suppressions).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/import.h"
#include "model/loader.h"
#include "model/object.h"
#include "platform/mem.h"

namespace {

// Larger inputs only make the run slower: Assimp's readers are not what is searched here.
constexpr size_t MAX_INPUT = 64 * 1024;

const char* extension_for(const uint8_t* data, size_t size) {
  if (size >= 3 && std::memcmp(data, "ply", 3) == 0) return ".ply";
  if (size >= 5 && std::memcmp(data, "solid", 5) == 0) return ".stl";
  if (size >= 84) {
    uint32_t triangles;
    std::memcpy(&triangles, data + 80, sizeof triangles);
    if (84 + 50 * uint64_t{triangles} == size) return ".stl";
  }
  return ".obj";
}

std::string scratch_path(const char* extension) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  return std::string(folder) + "/zolt-fuzz-import-" + std::to_string(getpid()) + extension;
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "import fault: %s\n", what);
  __builtin_trap();
}

bool object_is_empty(const Object3D& o) {
  return o.vertex_capacity == 0 && o.polygon_capacity == 0 && o.polygons == nullptr &&
         o.vertices == nullptr;
}

}  // namespace

// Assimp's readers leak a little on some damaged files (an ASCII STL whose facets break off
// does it): they are the library's; the import's own blocks are counted by mem_live_blocks below.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libassimp.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_INPUT) return 0;
  const std::string path = scratch_path(extension_for(data, size));
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  const long live = mem_live_blocks();
  Object3D object{};
  const int result = import_object(object, path.c_str(), ImportOptions{}, nullptr);
  if (result == LOAD_OK) {
    if (!object_indices_valid(object)) fault("an index outside the object");
    if (object.vertex_count > IMPORT_MAX_VERTICES || object.polygon_count > IMPORT_MAX_POLYGONS)
      fault("more than an object holds");
  } else if (result == LOAD_UNREADABLE || result == LOAD_NO_MEMORY || result == LOAD_CANNOT_OPEN) {
    if (!object_is_empty(object)) fault("a failed import left an object");
    if (result == LOAD_UNREADABLE && load_error_detail()[0] == '\0')
      fault("a refusal without reason");
  } else {
    fault("a result outside the import's set");
  }
  object_free(&object);
  if (mem_live_blocks() != live) fault("blocks left behind");
  std::remove(path.c_str());
  return 0;
}
