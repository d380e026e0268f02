#pragma once
// Shared body of the loader fuzz targets: the input becomes a file, the loader reads it,
// and the result must be a whole object with every index in range, or nothing at all.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/loader.h"
#include "model/object.h"

inline int fuzz_loader(const uint8_t* data, size_t size, const char* path,
                       int (*load)(Object3D&, const char*, int32_t*)) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  Object3D object{};
  int32_t splits = 0;
  if (load(object, path, &splits) == LOAD_OK) {
    if (!object_indices_valid(object) || object.vertex_count != object.vertex_capacity)
      std::abort();
  } else if (object.vertex_capacity != 0 || object.polygons != nullptr) {
    std::abort();
  }
  object_free(&object);
  return 0;
}
