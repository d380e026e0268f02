// GEM files: V, P and T, V vertices, then exactly P records of n and n indices counted
// from 1. The indices are stored 0-based and in the opposite order, which turns the
// file's faces to the drawing order of the renderer.

#include "model/gem_loader.h"

#include <cstring>

#include "model/load_job.h"
#include "model/loader.h"

namespace {

// Reads a count of the header; a negative one is damage.
int read_header_count(LoadJob& job, int32_t* count) {
  if (!load_read_int(job, count)) return load_malformed(job, DETAIL_TOO_SHORT);
  if (*count < 0) return load_malformed(job, DETAIL_NEGATIVE_COUNT);
  return LOAD_OK;
}

int read_polygon(LoadJob& job, Polygon& polygon) {
  Object3D& object = *job.object;
  int32_t n = 0;
  if (!load_read_int(job, &n)) return load_malformed(job, DETAIL_TOO_SHORT);
  if (n > MAX_POLYGON_VERTICES) return load_fail(job, LOAD_TOO_MANY_VERTICES);
  if (n < 0) return load_malformed(job, DETAIL_NEGATIVE_COUNT);
  std::memset(&polygon, 0, sizeof polygon);
  polygon.object = &object;
  polygon.vertex_count = static_cast<uint16_t>(n);
  polygon.colour = 1;
  for (int32_t i = n - 1; i >= 0; --i) {
    int32_t index = 0;
    if (!load_read_int(job, &index)) return load_malformed(job, DETAIL_TOO_SHORT);
    if (index < 1 || index > object.vertex_capacity) return load_malformed(job, DETAIL_BAD_INDEX);
    polygon.indices[i] = static_cast<uint16_t>(index - 1);
  }
  return LOAD_OK;
}

int read_body(LoadJob& job) {
  Object3D& object = *job.object;
  int32_t declared = 0;
  int result = read_header_count(job, &declared);
  if (result != LOAD_OK) return result;
  uint16_t vertices = static_cast<uint16_t>(declared);  // counts are 16 bits wide
  // Before anything is reserved, the rest of the file must be able to hold what the counts
  // declare: the coordinates, then also T and P records.
  result = load_expect_tokens(job, 3 * int64_t{vertices});
  if (result == LOAD_OK && object_reserve_vertices(object, vertices) != 0) {
    result = load_fail(job, LOAD_NO_MEMORY);
  }
  if (result == LOAD_OK) result = read_header_count(job, &declared);
  if (result != LOAD_OK) return result;
  uint16_t polygons = static_cast<uint16_t>(declared);
  result = load_expect_tokens(job, 1 + 3 * int64_t{vertices} + polygons);
  if (result == LOAD_OK && object_reserve_polygons(object, polygons) != 0) {
    result = load_fail(job, LOAD_NO_MEMORY);
  }
  if (result == LOAD_OK) result = load_reserve_points(job);
  if (result != LOAD_OK) return result;
  if (!load_read_int(job, &object.index_total)) return load_malformed(job, DETAIL_TOO_SHORT);
  result = load_read_vertices(job);
  for (int32_t i = 0; result == LOAD_OK && i < polygons; ++i) {
    result = read_polygon(job, object.polygons[i]);
  }
  return result;
}

}  // namespace

int load_gem(Object3D& object, const char* path, int32_t* splits) {
  LoadJob job;
  if (load_begin(job, object, path) != LOAD_OK) return LOAD_CANNOT_OPEN;
  int result = read_body(job);
  if (result != LOAD_OK) return result;
  int32_t count = load_finish(job, false);
  if (splits != nullptr) *splits = count;
  return LOAD_OK;
}
