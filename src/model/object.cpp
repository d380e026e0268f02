// The object record: reset, reservations, appending polygons, bounds and release.
#include "model/object.h"

#include <cstring>

#include "platform/mem.h"

namespace {
// Resizes one per-vertex array to capacity elements, zeroing the elements it gains (screen
// points of vertices never projected start at (0, 0)). False when the block cannot be had.
template <typename T>
bool resize_array(T*& array, int32_t old_capacity, int32_t capacity) {
  void* block = mem_realloc(array, static_cast<size_t>(capacity) * sizeof(T));
  if (!block) return false;
  array = static_cast<T*>(block);
  if (capacity > old_capacity)
    std::memset(static_cast<void*>(array + old_capacity), 0,
                static_cast<size_t>(capacity - old_capacity) * sizeof(T));
  return true;
}

// Resizes the polygon array, keeping last_polygon on the same record when the block moves.
bool resize_polygons(Object3D& object, int32_t capacity) {
  const ptrdiff_t last = object.last_polygon ? object.last_polygon - object.polygons : -1;
  if (!resize_array(object.polygons, object.polygon_capacity, capacity)) return false;
  object.polygon_capacity = capacity;
  if (last >= 0) object.last_polygon = last <= capacity ? object.polygons + last : nullptr;
  return true;
}
}  // namespace

void object_reset(Object3D& object) {
  object = Object3D{};
  // The fixed copy stays zero and both flags 0, so the renderer converts it on first use.
  float identity[16];
  transform_push();
  transform_identity();
  transform_get_matrix(identity);
  transform_pop();
  std::memcpy(object.transform.matrix, identity, sizeof identity);
}

int object_reserve_vertices(Object3D& object, uint16_t capacity) {
  const int32_t old = object.vertex_capacity;
  const int32_t wanted = capacity;
  // Every array is tried even after one has failed; each keeps the block it got.
  int resized = 0;
  resized += resize_array(object.vertices, old, wanted);
  resized += resize_array(object.view_vertices, old, wanted);
  resized += resize_array(object.vertex_normals, old, wanted);
  resized += resize_array(object.rotated_normals, old, wanted);
  resized += resize_array(object.clip_codes, old, wanted);
  resized += resize_array(object.screen_points, old, wanted);
  if (resized == 6) {
    object.vertex_capacity = wanted;
    return 0;
  }
  // The capacity stays the length that every array still has: unchanged, unless a
  // shrinking request cut some of the arrays down before another one failed.
  if (resized > 0 && wanted < old) object.vertex_capacity = wanted;
  return -1;
}

int object_reserve_polygons(Object3D& object, uint16_t capacity) {
  return resize_polygons(object, capacity) ? 0 : -1;
}

int object_add_polygon(Object3D& object, uint8_t colour, uint16_t flags) {
  if (object.polygon_count < 0 || object.polygon_count > object.polygon_capacity) return -1;
  if (object.polygon_count == object.polygon_capacity) {
    if (object.polygon_capacity > INT32_MAX - 10) return -1;
    if (!resize_polygons(object, object.polygon_capacity + 10)) return -1;
  }
  // A zero normal from the start: a polygon of fewer than three corners never gets a face
  // normal, yet it is summed into its vertices' normals.
  Polygon& slot = object.polygons[object.polygon_count];
  slot = Polygon{};
  slot.object = &object;
  slot.flags = flags;
  slot.colour = colour;
  object.last_polygon = &slot;
  return 0;
}

int object_free(Object3D* object) {
  if (!object) return 0;
  mem_free(object->polygons);
  mem_free(object->vertices);
  mem_free(object->view_vertices);
  mem_free(object->vertex_normals);
  mem_free(object->rotated_normals);
  mem_free(object->clip_codes);
  mem_free(object->screen_points);
  object->polygons = nullptr;
  object->vertices = nullptr;
  object->view_vertices = nullptr;
  object->vertex_normals = nullptr;
  object->rotated_normals = nullptr;
  object->clip_codes = nullptr;
  object->screen_points = nullptr;
  object->last_polygon = nullptr;  // both pointed into the released blocks
  object->append_cursor = nullptr;
  object->polygon_capacity = 0;
  object->index_total = 0;
  object->vertex_capacity = 0;
  return 0;
}

void object_move(Object3D& to, Object3D& from) {
  to = from;
  for (int32_t i = 0; i < to.polygon_capacity; ++i) to.polygons[i].object = &to;
  object_reset(from);
}

int32_t object_vertices_in_use(const Object3D& object) {
  const int32_t n =
      object.vertex_count < object.vertex_capacity ? object.vertex_count : object.vertex_capacity;
  return n > 0 ? n : 0;
}

int32_t object_polygons_in_use(const Object3D& object) {
  const int32_t n = object.polygon_count < object.polygon_capacity ? object.polygon_count
                                                                   : object.polygon_capacity;
  return n > 0 ? n : 0;
}

void object_compute_bounds(Object3D& object) {
  const int32_t n = object_vertices_in_use(object);
  for (int axis = 0; axis < 3; ++axis) {
    int32_t low = n > 0 ? object.vertices[0][axis] : 0;
    int32_t high = low;
    for (int32_t i = 1; i < n; ++i) {
      const int32_t v = object.vertices[i][axis];
      if (v < low) low = v;
      if (v > high) high = v;
    }
    object.bbox_min[axis] = low;
    object.bbox_max[axis] = high;
    // Positions saturated at both ends of the range would overflow the difference.
    const int64_t size = static_cast<int64_t>(high) - low;
    object.bbox_size[axis] = size < INT32_MAX ? static_cast<int32_t>(size) : INT32_MAX;
  }
}

bool object_indices_valid(const Object3D& object) {
  if (object.polygon_count < 0 || object.polygon_count > object.polygon_capacity) return false;
  if (object.vertex_count < 0 || object.vertex_count > object.vertex_capacity) return false;
  for (int32_t p = 0; p < object.polygon_count; ++p) {
    const Polygon& polygon = object.polygons[p];
    if (polygon.vertex_count > MAX_POLYGON_VERTICES) return false;
    for (int k = 0; k < polygon.vertex_count; ++k)
      if (polygon.indices[k] >= object.vertex_count) return false;
  }
  return true;
}

int32_t object_view_distance(const Object3D& object) {
  return object.bbox_size[0] > object.bbox_size[1] ? object.bbox_size[0] : object.bbox_size[1];
}
