// Feeds arbitrary bytes to the viewer's side of the import: the mesh stream the reader child
// sends, decoded as the untrusted bytes it is, then shaped into an object (corners merged, faces
// cut, holes kept, patches turned outward, the model simplified to fit and turned upright).
// It checks what the import promises: a result from its set, an object within the object's
// limits whose every index is in range on success, an empty object with a reason on failure,
// and no block left behind either way. No Assimp here, so it runs thousands of inputs a second.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "import/import.h"
#include "model/loader.h"
#include "model/object.h"
#include "platform/mem.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "stream fault: %s\n", what);
  __builtin_trap();
}

bool object_is_empty(const Object3D& o) {
  return o.vertex_capacity == 0 && o.polygon_capacity == 0 && o.polygons == nullptr &&
         o.vertices == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The options by the input's length, so that every up axis and a flip are tried without
  // taking bytes from the stream.
  ImportOptions options;
  options.up = static_cast<ImportUp>(size % 7);
  options.flip = (size / 7) % 2 == 1;
  const long live = mem_live_blocks();
  Object3D object{};
  const int result = import_object_from_stream(object, data, size, options, nullptr);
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
  return 0;
}
