// Shading mode selection: the two shading bits on every polygon and on the object.
#include "model/shading.h"

void object_clear_flags(Object3D& object, uint16_t mask) {
  const int32_t n = object_polygons_in_use(object);
  for (int32_t i = 0; i < n; ++i) object.polygons[i].flags &= mask;
  object.shading &= mask;
}

void object_set_flags(Object3D& object, uint16_t bits) {
  const int32_t n = object_polygons_in_use(object);
  for (int32_t i = 0; i < n; ++i) object.polygons[i].flags |= bits;
  object.shading |= bits;
}
