// Feeds arbitrary bytes to the viewer's side of the import: the mesh stream the reader child
// sends, decoded as the untrusted bytes it is, then shaped into an object (corners merged, faces
// cut, holes kept, patches turned outward, the model simplified to fit and turned upright).
// It checks what the import promises: a result from its set, an object within the object's
// limits whose every index is in range on success, an empty object with a reason on failure,
// and no block left behind either way. No Assimp here, so it runs thousands of inputs a second.

#include <cstddef>
#include <cstdint>

#include "import/import.h"
#include "import_checks.h"
#include "model/object.h"
#include "platform/mem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The options by the input's length, so that every up axis and a flip are tried without
  // taking bytes from the stream.
  ImportOptions options;
  options.up = static_cast<ImportUp>(size % 7);
  options.flip = (size / 7) % 2 == 1;
  const long live = mem_live_blocks();
  Object3D object{};
  const int result = import_object_from_stream(object, data, size, options, nullptr);
  check_import_result(result, object);
  object_free(&object);
  if (mem_live_blocks() != live) import_fault("blocks left behind");
  return 0;
}
