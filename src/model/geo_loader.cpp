// GEO files. The polygon list is read twice: a counting pass sizes the polygon array once,
// at its final size, and a filling pass stores the polygons. Both passes go through the
// same record reader, so they apply the same checks.

#include "model/geo_loader.h"

#include <algorithm>
#include <cstring>

#include "gfx2d/archive.h"
#include "model/load_job.h"
#include "model/loader.h"

namespace {

constexpr int32_t MAX_POLYGONS = 65535;  // polygon_capacity is reserved as 16 bits

struct GeoPass {
  LoadJob* job;
  bool fill;            // false: the counting pass, which skips the index tokens
  int32_t slots;        // polygons counted, or filled so far
  int32_t index_total;  // vertex counts of the records (counting pass)
};

// Colour value v of a record: the colour in the low 4 bits, 0x20 outline, 0x10 no fill.
void decode_colour(Polygon& polygon, int64_t v) {
  polygon.colour = static_cast<int16_t>(v & 15);
  if (v & 0x20) polygon.flags |= POLY_OUTLINE | POLY_OUTLINE_PAIR;
  if (v & 0x10) polygon.flags |= POLY_NO_FILL;
}

// Reads `count` vertex indices into the next slot (filling) or skips them (counting),
// then the colour value.
int read_vertices_and_colour(GeoPass& pass, int32_t count, uint16_t flags, int32_t* colour) {
  LoadJob& job = *pass.job;
  Object3D& object = *job.object;
  if (!pass.fill) {
    for (int32_t i = 0; i < count; ++i) {
      if (skip_token(job.tokens) == 0) return load_malformed(job, DETAIL_TOO_SHORT);
    }
  } else {
    // The counting pass skips a token of any length; a token longer than TOKEN_MAX reads
    // here as two, and the record then no longer lines up with what was counted.
    if (pass.slots >= object.polygon_capacity) return load_malformed(job, DETAIL_UNREADABLE);
    Polygon& polygon = object.polygons[pass.slots];
    std::memset(&polygon, 0, sizeof polygon);
    polygon.object = &object;
    polygon.vertex_count = static_cast<uint16_t>(count);
    polygon.flags = flags;
    for (int32_t i = 0; i < count; ++i) {
      int32_t index = 0;
      if (!load_read_int(job, &index)) return load_malformed(job, DETAIL_TOO_SHORT);
      if (index < 0 || index >= object.vertex_capacity)
        return load_malformed(job, DETAIL_BAD_INDEX);
      polygon.indices[i] = static_cast<uint16_t>(index);
    }
  }
  if (!load_read_int(job, colour)) return load_malformed(job, DETAIL_TOO_SHORT);
  if (pass.fill) {
    // A parent's attributes come from -c; a detail's value is decoded as it stands.
    int64_t value = (flags & POLY_DETAIL) || *colour >= 0 ? *colour : -int64_t{*colour};
    decode_colour(object.polygons[pass.slots], value);
  }
  pass.index_total += count;
  ++pass.slots;
  return LOAD_OK;
}

// A vertex count: 0 ends the list or group, above 9 is refused, below 0 is damage.
int check_count(LoadJob& job, int32_t count) {
  if (count > MAX_POLYGON_VERTICES) return load_fail(job, LOAD_TOO_MANY_VERTICES);
  if (count < 0) return load_malformed(job, DETAIL_NEGATIVE_COUNT);
  return LOAD_OK;
}

// The m detail records after a parent. A record of 0 vertices, or the end of the file, ends
// the group early: the group then holds the details read, nothing is left unfilled. The
// details are stored in reverse file order, so the first one of the file is drawn last.
int read_detail_group(GeoPass& pass) {
  LoadJob& job = *pass.job;
  int32_t m = 0;
  if (!load_read_int(job, &m)) return load_malformed(job, DETAIL_TOO_SHORT);
  if (m < 0) return load_malformed(job, DETAIL_NEGATIVE_COUNT);
  int32_t first = pass.slots;
  for (int32_t t = 0; t < m; ++t) {
    int32_t k = 0;
    load_read_int(job, &k);
    if (k == 0) break;
    int result = check_count(job, k);
    if (result == LOAD_OK) {
      int32_t colour = 0;
      result = read_vertices_and_colour(pass, k, POLY_DETAIL, &colour);
    }
    if (result != LOAD_OK) return result;
  }
  if (pass.fill) std::reverse(job.object->polygons + first, job.object->polygons + pass.slots);
  return LOAD_OK;
}

// One pass over the polygon list, up to a record of 0 vertices or the end of the file.
int read_polygon_list(GeoPass& pass) {
  LoadJob& job = *pass.job;
  while (!token_at_end(job.tokens)) {
    int32_t n = 0;
    load_read_int(job, &n);
    if (n == 0) break;
    int result = check_count(job, n);
    int32_t colour = 0;
    if (result == LOAD_OK) result = read_vertices_and_colour(pass, n, 0, &colour);
    if (result == LOAD_OK && colour < 0) result = read_detail_group(pass);
    if (result != LOAD_OK) return result;
    if (pass.slots > MAX_POLYGONS) return load_malformed(job, DETAIL_TOO_MANY_POLYGONS);
  }
  return LOAD_OK;
}

int read_polygons(LoadJob& job) {
  int32_t start = res_tell(job.file);
  GeoPass count = {&job, false, 0, 0};
  int result = read_polygon_list(count);
  if (result != LOAD_OK) return result;
  if (object_reserve_polygons(*job.object, static_cast<uint16_t>(count.slots)) != 0) {
    return load_fail(job, LOAD_NO_MEMORY);
  }
  job.object->index_total = count.index_total;
  if (token_stream_seek(job.tokens, start) != 0) return load_malformed(job, DETAIL_UNREADABLE);
  GeoPass fill = {&job, true, 0, 0};
  result = read_polygon_list(fill);
  if (result == LOAD_OK && fill.slots != count.slots) return load_malformed(job, DETAIL_UNREADABLE);
  return result;
}

}  // namespace

int load_geo(Object3D& object, const char* path, int32_t* splits) {
  LoadJob job;
  if (load_begin(job, object, path) != LOAD_OK) return LOAD_CANNOT_OPEN;
  char magic[TOKEN_MAGIC_MAX + 1];
  read_token(job.tokens, magic, TOKEN_MAGIC_MAX);
  if (std::strcmp(magic, "3DG1") != 0) return load_fail(job, LOAD_BAD_MAGIC);
  int32_t declared = 0;
  load_read_int(job, &declared);
  if (declared < 0) return load_malformed(job, DETAIL_NEGATIVE_COUNT);
  uint16_t vertices = static_cast<uint16_t>(declared);  // counts are 16 bits wide
  int result = load_expect_tokens(job, 3 * int64_t{vertices});
  if (result == LOAD_OK) result = load_reserve_vertices(job, vertices);
  if (result == LOAD_OK) result = load_read_vertices(job);
  if (result == LOAD_OK) result = read_polygons(job);
  if (result != LOAD_OK) return result;
  int32_t count = load_finish(job, true);
  if (splits != nullptr) *splits = count;
  return LOAD_OK;
}
