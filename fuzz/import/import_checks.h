// What every import promises, as the import fuzz targets check it: a result from its set, an
// object within the object's limits whose every index is in range on success, an empty object
// with a reason on failure. A broken promise traps, for libFuzzer to report.
#pragma once

#include <cstdio>

#include "import/import.h"
#include "model/loader.h"
#include "model/object.h"

[[noreturn]] inline void import_fault(const char* what) {
  std::fprintf(stderr, "import fault: %s\n", what);
  __builtin_trap();
}

inline void check_import_result(int result, const Object3D& object) {
  if (result == LOAD_OK) {
    if (!object_indices_valid(object)) import_fault("an index outside the object");
    if (object.vertex_count > IMPORT_MAX_VERTICES || object.polygon_count > IMPORT_MAX_POLYGONS)
      import_fault("more than an object holds");
  } else if (result == LOAD_UNREADABLE || result == LOAD_NO_MEMORY || result == LOAD_CANNOT_OPEN) {
    const bool empty = object.vertex_capacity == 0 && object.polygon_capacity == 0 &&
                       object.polygons == nullptr && object.vertices == nullptr;
    if (!empty) import_fault("a failed import left an object");
    if (result == LOAD_UNREADABLE && load_error_detail()[0] == '\0')
      import_fault("a refusal without reason");
  } else {
    import_fault("a result outside the import's set");
  }
}
