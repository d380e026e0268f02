#pragma once
// Objects that stress the renderer: random vertices anywhere in the 32-bit range, behind
// the camera or close around it, random polygons of 1 to 9 vertices with every flag, and
// nine-vertex polygons that cross the near plane and all four screen edges.

#include <cmath>
#include <cstdint>

#include "scene_fixtures.h"

// A small generator of its own, so that the objects are the same on every machine.
struct Random {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int32_t range(int32_t lo, int32_t hi) {
    const uint64_t span = static_cast<uint64_t>(int64_t{hi} - lo + 1);
    const uint64_t wide = (uint64_t{next()} << 24) ^ next();
    return static_cast<int32_t>(lo + static_cast<int64_t>(wide % span));
  }
};

// Vertices spread over `spread` units around the camera, all of them behind it when
// all_behind is set.
inline void fill_object(TestObject& o, int vertices, int polygons, int32_t spread, bool all_behind,
                        uint32_t seed) {
  Random r{seed};
  for (int i = 0; i < vertices; ++i) {
    const int32_t z = all_behind ? r.range(-spread, 39) : r.range(-spread / 8, spread);
    const int16_t n = static_cast<int16_t>(r.range(-1024, 1024));
    o.add_vertex(r.range(-spread, spread), r.range(-spread, spread), z,
                 {n, static_cast<int16_t>(-n), static_cast<int16_t>(r.range(-32768, 32767))});
  }
  for (int p = 0; p < polygons; ++p) {
    const int k = 1 + static_cast<int>(r.next() % MAX_POLYGON_VERTICES);
    const int16_t colour = static_cast<int16_t>(r.next() % 16);
    uint16_t flags = static_cast<uint16_t>(
        r.next() & (POLY_OUTLINE | POLY_NO_FILL | POLY_DETAIL | POLY_HALF_BRIGHT | POLY_TWO_SIDED));
    Polygon& poly = o.add_polygon({}, colour, flags);
    for (int i = 0; i < k; ++i)
      poly.indices[poly.vertex_count++] = static_cast<uint16_t>(r.next() % vertices);
    poly.normal[0] = static_cast<int16_t>(r.range(-1024, 1024));
    poly.normal[2] = static_cast<int16_t>(r.range(-1024, 1024));
  }
}

// The hostile objects of the limits test, drawn by fill_object.
struct HostileCase {
  const char* what;
  int vertices, polygons;
  int32_t spread;
  bool all_behind;
};
inline constexpr HostileCase HOSTILE_CASES[] = {
    {"65535 vertices", 65535, 20000, 20000, false},
    {"near the camera", 2000, 4000, 600, false},
    {"millions of units away", 2000, 4000, 50000000, false},
    {"at the ends of the range", 500, 2000, 2147483647, false},
    {"all behind the camera", 2000, 4000, 100000, true},
};

// Eight nine-vertex polygons around the camera: each crosses z_near and every screen edge.
inline void add_near_plane_rings(TestObject& o) {
  for (int ring = 0; ring < 8; ++ring) {
    const int32_t first = static_cast<int32_t>(o.vertices.size());
    for (int i = 0; i < 9; ++i) {
      const double a = (i + ring * 0.1) * 6.283185307179586 / 9;
      o.add_vertex(static_cast<int32_t>(std::cos(a) * 4000),
                   static_cast<int32_t>(std::sin(a) * 3000),
                   (i % 3 == 0) ? -50 + ring : 60 + 40 * ring);
    }
    Polygon& p = o.add_polygon({}, static_cast<int16_t>(1 + ring), POLY_TWO_SIDED);
    for (int i = 0; i < 9; ++i) p.indices[p.vertex_count++] = static_cast<uint16_t>(first + i);
  }
}
