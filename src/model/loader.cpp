// The loader steps shared by GEO and GEM files, and the loader messages.

#include "model/loader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx2d/archive.h"
#include "model/geo_loader.h"
#include "model/load_job.h"
#include "platform/dos_file.h"
#include "platform/mem.h"

namespace {

// Long enough for a reason that fits the message box line beside a short file name. One for
// each thread: the viewer imports models on a thread of its own.
thread_local char last_detail[LOAD_DETAIL_BYTES] = "";
// Read only by load_begin, so a change takes effect at the next load on the same thread.
thread_local bool own_paths = false;

// Reads one coordinate and scales it; refuses a missing one and one that is not a finite number.
int read_coordinate(LoadJob& job, double scale, double* out) {
  // The extra byte holds the terminator. A run of more than 30 characters is not refused here: its
  // rest is read as the next coordinate.
  char token[TOKEN_MAX + 1];
  if (read_token(job.tokens, token, TOKEN_MAX) == 0) return load_malformed(job, DETAIL_TOO_SHORT);
  double value = 0.0;
  // The conversion accepts "inf" and "nan" as numbers, hence the separate finiteness test.
  if (!token_to_double(token, &value) || !std::isfinite(value)) {
    return load_malformed(job, DETAIL_BAD_COORDINATE);
  }
  *out = value * scale;
  return LOAD_OK;
}

// The enlargement that geometry preparation will apply, and the largest coordinate after it.
bool fits_renderer(const Vec3d* points, int32_t count) {
  // Needs at least one point, because the first is read before the count is looked at.
  Vec3d lo = points[0], hi = points[0];
  double largest = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const Vec3d& p = points[i];
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    largest =
        std::fmax(largest, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
  }
  double extent = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
  double factor = 1.0;
  // An extent of 500 gives a factor of 4. When all points coincide, 0.1 stands in for the zero
  // extent and the factor is 20000, so a lone point at 10000 passes (2e8) and one at 20000 does
  // not (4e8).
  if (extent < MIN_OBJECT_EXTENT) factor = MIN_OBJECT_EXTENT / (extent == 0.0 ? 0.1 : extent);
  return largest * factor <= LOAD_COORDINATE_LIMIT;
}

}  // namespace

const char* load_message(int result) {
  switch (result) {
    case LOAD_CANNOT_OPEN:
      return LOAD_CANNOT_OPEN_MESSAGE;
    case LOAD_BAD_MAGIC:
      return LOAD_BAD_MAGIC_MESSAGE;
    case LOAD_NO_MEMORY:
      return LOAD_NO_MEMORY_MESSAGE;
    case LOAD_TOO_MANY_VERTICES:
      return LOAD_TOO_MANY_VERTICES_MESSAGE;
    case LOAD_MALFORMED:
      return LOAD_MALFORMED_MESSAGE;
    case LOAD_UNREADABLE:
      return LOAD_UNREADABLE_MESSAGE;
    default:
      return nullptr;
  }
}

// The pointer is to this thread's buffer, which the next load_begin or load_set_error_detail on
// the thread overwrites.
const char* load_error_detail() {
  return last_detail;
}

void load_set_error_detail(const char* detail) {
  const size_t length = std::strlen(detail);
  // Up to 47 characters fit whole. Beyond that the cut starts at 44, leaving four bytes for the
  // dots and the terminator.
  if (length < sizeof last_detail) {
    std::memcpy(last_detail, detail, length + 1);
    return;
  }
  // Too long: cut after the last whole word that leaves room for "...".
  size_t cut = sizeof last_detail - 4;
  while (cut > 0 && detail[cut] != ' ') --cut;
  // Drops separators at the cut, so that "word, ..." becomes "word...".
  while (cut > 0 && (detail[cut - 1] == ' ' || detail[cut - 1] == ',' || detail[cut - 1] == ':'))
    --cut;
  // Without a usable word boundary in the first 44 characters, the text is cut in mid-word.
  if (cut == 0) cut = sizeof last_detail - 4;
  std::memcpy(last_detail, detail, cut);
  std::memcpy(last_detail + cut, "...", 4);
}

void load_describe_failure(char* out, size_t size, int result, const char* path, int open_error) {
  const char* format = load_message(result);
  if (format == nullptr) format = "Cannot load \"%s\"";
  // The arguments in each branch must match the placeholders of that result's format; the error
  // number is widened to long for "%ld".
  if (result == LOAD_CANNOT_OPEN)
    std::snprintf(out, size, format, path, static_cast<long>(open_error));
  else if (result == LOAD_MALFORMED || result == LOAD_UNREADABLE)
    std::snprintf(out, size, format, path, load_error_detail());
  else if (result == LOAD_TOO_MANY_VERTICES)
    std::snprintf(out, size, "%s", format);
  else
    std::snprintf(out, size, format, path);
}

// Counts are taken from the capacities, so every reserved slot must already be filled. Bounds come
// last because they are measured on the integer vertices that compute_normals writes.
int32_t load_prepare(Object3D& object, Vec3d* points, bool insert) {
  object.vertex_count = object.vertex_capacity;
  object.polygon_count = object.polygon_capacity;
  int32_t splits = split_bad_polygons(object, points, insert);
  compute_normals(object, points);
  object_compute_bounds(object);
  return splits;
}

void load_use_own_paths(bool own) {
  own_paths = own;
}

int load_begin(LoadJob& job, Object3D& object, const char* path) {
  // Cleared before opening, so a failed open cannot show the detail of an earlier load.
  last_detail[0] = '\0';
  job = {&object, own_paths ? std::fopen(path, "rb") : res_open(path, "rb"), {}, nullptr};
  if (job.file == nullptr) return LOAD_CANNOT_OPEN;
  // The reset overwrites the array pointers without freeing them, so the object must own no arrays
  // on entry.
  object_reset(object);
  if (token_stream_init(job.tokens, job.file) != 0) {
    res_close(job.file);
    return LOAD_CANNOT_OPEN;
  }
  return LOAD_OK;
}

int load_expect_tokens(LoadJob& job, int64_t tokens) {
  // The last token needs no separator: three tokens take at least five bytes, as in "1 2 3".
  if (tokens > 0 && 2 * tokens - 1 > token_bytes_left(job.tokens)) {
    return load_malformed(job, DETAIL_TOO_SHORT);
  }
  return LOAD_OK;
}

int load_reserve_vertices(LoadJob& job, uint16_t count) {
  // A failed reservation may have resized some of the arrays; load_fail releases those too.
  if (object_reserve_vertices(*job.object, count) != 0) return load_fail(job, LOAD_NO_MEMORY);
  return load_reserve_points(job);
}

int load_reserve_points(LoadJob& job) {
  size_t count = static_cast<size_t>(job.object->vertex_capacity);
  job.points = static_cast<Vec3d*>(mem_alloc(sizeof(Vec3d) * count));
  if (job.points == nullptr) return load_fail(job, LOAD_NO_MEMORY);
  return LOAD_OK;
}

int load_read_vertices(LoadJob& job) {
  // The capacity is the count here, since vertex_count stays zero until load_prepare.
  int32_t count = job.object->vertex_capacity;
  for (int32_t i = 0; i < count; ++i) {
    Vec3d& p = job.points[i];
    int result = read_coordinate(job, GEO_SCALE_X, &p.x);
    if (result == LOAD_OK) result = read_coordinate(job, GEO_SCALE_Y, &p.y);
    if (result == LOAD_OK) result = read_coordinate(job, GEO_SCALE_Z, &p.z);
    // The failing read has already released everything and closed the file, so the result is only
    // passed on.
    if (result != LOAD_OK) return result;
  }
  if (!fits_renderer(job.points, count)) return load_malformed(job, DETAIL_OUT_OF_RANGE);
  return LOAD_OK;
}

bool load_read_int(LoadJob& job, int32_t* value) {
  char token[TOKEN_MAX + 1];
  // Unlike the coordinate reader, this cleans nothing up: the caller must still end the job on
  // false. A token without digits gives 0 and true.
  if (read_token(job.tokens, token, TOKEN_MAX) == 0) return false;
  *value = token_to_int(token);
  return true;
}

int32_t load_finish(LoadJob& job, bool insert) {
  int32_t splits = load_prepare(*job.object, job.points, insert);
  mem_free(job.points);
  job.points = nullptr;
  res_close(job.file);
  return splits;
}

int load_fail(LoadJob& job, int result) {
  // object_free leaves the counts standing; the reset after it clears them. The file is closed
  // below, so a job may fail only once.
  object_free(job.object);
  object_reset(*job.object);
  mem_free(job.points);
  job.points = nullptr;
  res_close(job.file);
  return result;
}

int load_malformed(LoadJob& job, const char* detail) {
  load_set_error_detail(detail);
  return load_fail(job, LOAD_MALFORMED);
}

bool is_object_file_path(const char* path) {
  return ends_with_any_case(path, ".GEO") || ends_with_any_case(path, ".GEM");
}

bool is_geo_path(const char* path) {
  // The length test keeps the comparison from starting before the string. "A.geo" is an object
  // file by the test above, yet gives false here.
  const size_t length = std::strlen(path);
  return length >= 4 && std::strcmp(path + length - 4, ".GEO") == 0;
}
