// Geometry preparation: splitting bad polygons, size normalisation and normals.
#include "model/geometry.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "math3d/fixed.h"
#include "platform/mem.h"

namespace {
// Extent assumed for an object whose vertices all coincide, so that it is still scaled
// (by 2000 / 0.1 = 20000) instead of dividing by zero.
constexpr double ZERO_EXTENT_SUBSTITUTE = 0.1;
// Stands in for 1 / length when a vector has length 0: the vector stays zero. (A vector so
// short that its squared length underflows to 0 is scaled by it and stays tiny.)
constexpr double ZERO_LENGTH_FACTOR = 1e20;

// The factor that makes (x, y, z) unit length.
double unit_factor(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  return length == 0.0 ? ZERO_LENGTH_FACTOR : 1.0 / length;
}

// Sides shorter than this would square twice into the subnormal range when the normal is
// made unit length (its length is the square root of a sum of squared products), and the
// normal of a tiny but valid object would come out zero.
constexpr double TINY_SIDE = 0x1p-200;

// Brings both sides of a corner near 1 by one power of two when they are both tiny: the
// scaling is exact, so the direction is the one the sides had. Longer sides stay as they are.
void bring_tiny_sides_near_one(Vec3d& u, Vec3d& w) {
  // Nearly every side is long, which the first comparison tells; a NaN stays as it is.
  if (!(std::fabs(u.x) < TINY_SIDE && std::fabs(u.y) < TINY_SIDE && std::fabs(u.z) < TINY_SIDE &&
        std::fabs(w.x) < TINY_SIDE && std::fabs(w.y) < TINY_SIDE && std::fabs(w.z) < TINY_SIDE)) {
    return;
  }
  const double m = std::fmax(std::fmax(std::fmax(std::fabs(u.x), std::fabs(u.y)),
                                       std::fmax(std::fabs(u.z), std::fabs(w.x))),
                             std::fmax(std::fabs(w.y), std::fabs(w.z)));
  if (m == 0.0) return;
  const int shift = -std::ilogb(m);
  for (double* v : {&u.x, &u.y, &u.z, &w.x, &w.y, &w.z}) *v = std::ldexp(*v, shift);
}

// The corners j, a = j + 1 and b = j + 2 (wrapping) of an n-gon.
struct Corner {
  int j, a, b;
};

Corner corner_at(int j, int n) {
  int a = j + 1, b = j + 2;
  if (a >= n) a -= n;
  if (b >= n) b -= n;
  return {j, a, b};
}

bool differs(const Vec3d& p, const Vec3d& q) {
  return std::fabs(p.x - q.x) > PLANARITY_TOLERANCE || std::fabs(p.y - q.y) > PLANARITY_TOLERANCE ||
         std::fabs(p.z - q.z) > PLANARITY_TOLERANCE;
}

// The first j whose corner normal differs from the normal at corners 0, 1, 2, or 0 when the
// corners make a flat and convex polygon (always for a triangle).
int first_bad_corner(const Vec3d* corners, int n) {
  if (n <= 3) return 0;
  const Vec3d reference = face_normal(corners[0], corners[1], corners[2]);
  for (int j = 1; j < n; ++j) {
    const Corner c = corner_at(j, n);
    if (differs(face_normal(corners[c.j], corners[c.a], corners[c.b]), reference)) return j;
  }
  return 0;
}

// first_bad_corner of a polygon. Polygons that are not valid (more than nine corners, an
// index outside the points) are never split.
int find_bad_corner(const Polygon& p, const Vec3d* points, int32_t point_count) {
  const int n = p.vertex_count;
  if (n <= 3 || n > MAX_POLYGON_VERTICES) return 0;
  Vec3d corners[MAX_POLYGON_VERTICES];
  for (int k = 0; k < n; ++k) {
    if (p.indices[k] >= point_count) return 0;
    corners[k] = points[p.indices[k]];
  }
  return first_bad_corner(corners, n);
}

// Cuts p down to the triangle (j, a, b) of its former corners; its other fields stay.
void cut_triangle(Polygon& p, const Polygon& former, int j) {
  const Corner c = corner_at(j, former.vertex_count);
  p.indices[0] = former.indices[c.j];
  p.indices[1] = former.indices[c.a];
  p.indices[2] = former.indices[c.b];
  p.vertex_count = 3;
}

// Appends to r the former corners from b round to j: all but a.
void fill_remainder(Polygon& r, const Polygon& former, int j) {
  const int n = former.vertex_count;
  for (int k = corner_at(j, n).b;; k = k + 1 == n ? 0 : k + 1) {
    r.indices[r.vertex_count++] = former.indices[k];
    if (k == j) break;
  }
}

// Splits polygon i at j: it becomes the triangle, the remainder is appended and committed.
// False when no room could be made for the remainder, which is then dropped.
bool split_at(Object3D& object, int32_t i, int j) {
  const Polygon former = object.polygons[i];
  cut_triangle(object.polygons[i], former, j);
  if (object_add_polygon(object, static_cast<uint8_t>(former.colour), former.flags) != 0)
    return false;
  fill_remainder(*object.last_polygon, former, j);
  ++object.polygon_count;
  ++object.last_polygon;
  return true;
}

// Moves the last polygon to index to, shifting the ones from there up by one.
void move_last_to(Object3D& object, int32_t to) {
  const int32_t last = object.polygon_count - 1;
  const Polygon moved = object.polygons[last];
  std::memmove(static_cast<void*>(object.polygons + to + 1), object.polygons + to,
               static_cast<size_t>(last - to) * sizeof(Polygon));
  object.polygons[to] = moved;
}

// Splitting with insertion from polygon first on, in one pass: the polygons still to visit
// are staged aside and every piece is written straight to its final place, instead of
// shifting the rest of the array once per split. Same pieces, same order, same growth of the
// array as splitting in place. -1 when the staging block cannot be had.
int32_t split_inserting(Object3D& object, const Vec3d* points, int32_t point_count, int32_t first) {
  const int32_t staged_count = object_polygons_in_use(object) - first;
  const size_t bytes = static_cast<size_t>(staged_count) * sizeof(Polygon);
  auto* staged = static_cast<Polygon*>(mem_alloc(bytes));
  if (!staged) return -1;
  std::memcpy(static_cast<void*>(staged), object.polygons + first, bytes);
  int32_t out = first;
  int32_t splits = 0;
  for (int32_t t = 0; t < staged_count; ++t) {
    Polygon piece = staged[t];
    // The remainder of a split is the next polygon visited, so each chain ends here.
    for (int j; (j = find_bad_corner(piece, points, point_count)) != 0;) {
      const Polygon former = piece;
      cut_triangle(piece, former, j);
      ++splits;
      if (object_add_polygon(object, static_cast<uint8_t>(former.colour), former.flags) != 0) break;
      Polygon remainder = *object.last_polygon;
      fill_remainder(remainder, former, j);
      ++object.polygon_count;
      ++object.last_polygon;
      object.polygons[out++] = piece;
      piece = remainder;
    }
    object.polygons[out++] = piece;
  }
  mem_free(staged);
  return splits;
}
}  // namespace

Vec3d face_normal(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
  Vec3d u{c.x - b.x, c.y - b.y, c.z - b.z};
  Vec3d w{a.x - b.x, a.y - b.y, a.z - b.z};
  bring_tiny_sides_near_one(u, w);
  const Vec3d n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  const double f = unit_factor(n.x, n.y, n.z);
  return {n.x * f, n.y * f, n.z * f};
}

bool corners_flat_and_convex(const Vec3d* corners, int count) {
  return first_bad_corner(corners, count) == 0;
}

int32_t split_bad_polygons(Object3D& object, Vec3d* points, bool insert) {
  const int32_t point_count = object_vertices_in_use(object);
  int32_t splits = 0;
  bool staging_tried = false;
  // The bound is read again at every step: remainders appended at the end are visited too.
  for (int32_t i = 0; i < object_polygons_in_use(object); ++i) {
    const int j = find_bad_corner(object.polygons[i], points, point_count);
    if (j == 0) continue;
    if (insert && !staging_tried) {
      staging_tried = true;
      const int32_t rest = split_inserting(object, points, point_count, i);
      if (rest >= 0) return splits + rest;
    }
    ++splits;  // counted whether or not the remainder found room
    if (split_at(object, i, j) && insert) move_last_to(object, i + 1);
  }
  return splits;
}

namespace {
void store_face_normals(Object3D& object, const Vec3d* points, int32_t point_count) {
  const int32_t polygon_count = object_polygons_in_use(object);
  for (int32_t i = 0; i < polygon_count; ++i) {
    Polygon& p = object.polygons[i];
    if (p.vertex_count <= 2) continue;  // keeps the zero normal it was created with
    const uint16_t* v = p.indices;
    if (v[0] >= point_count || v[1] >= point_count || v[2] >= point_count) {
      p.normal[0] = p.normal[1] = p.normal[2] = 0;
      continue;
    }
    const Vec3d n = face_normal(points[v[0]], points[v[1]], points[v[2]]);
    p.normal[0] = trunc_to_i16(n.x * 16384.0);
    p.normal[1] = trunc_to_i16(n.y * 16384.0);
    p.normal[2] = trunc_to_i16(n.z * 16384.0);
  }
}

// Enlarges an object whose largest extent is below MIN_OBJECT_EXTENT to that extent.
void normalise_size(Vec3d* points, int32_t count) {
  if (count == 0) return;
  Vec3d low = points[0], high = points[0];
  for (int32_t i = 1; i < count; ++i) {
    const Vec3d& p = points[i];
    if (p.x < low.x) low.x = p.x;
    if (p.x > high.x) high.x = p.x;
    if (p.y < low.y) low.y = p.y;
    if (p.y > high.y) high.y = p.y;
    if (p.z < low.z) low.z = p.z;
    if (p.z > high.z) high.z = p.z;
  }
  double m = high.x - low.x;
  if (high.y - low.y > m) m = high.y - low.y;
  if (high.z - low.z > m) m = high.z - low.z;
  if (!(m < MIN_OBJECT_EXTENT)) return;
  if (m == 0.0) m = ZERO_EXTENT_SUBSTITUTE;
  const double factor = MIN_OBJECT_EXTENT / m;
  for (int32_t i = 0; i < count; ++i) {
    points[i].x *= factor;
    points[i].y *= factor;
    points[i].z *= factor;
  }
}

// Sums every polygon's face normal (still at 14 bits) into its vertices, then brings the
// face normal to its final 10 bits.
void sum_vertex_normals(Object3D& object, Vec3d* sums, int32_t point_count) {
  for (int32_t i = 0; i < point_count; ++i) sums[i] = Vec3d{0.0, 0.0, 0.0};
  const int32_t polygon_count = object_polygons_in_use(object);
  for (int32_t i = 0; i < polygon_count; ++i) {
    Polygon& p = object.polygons[i];
    const int corners =
        p.vertex_count < MAX_POLYGON_VERTICES ? p.vertex_count : MAX_POLYGON_VERTICES;
    for (int k = 0; k < corners; ++k) {
      if (p.indices[k] >= point_count) continue;
      Vec3d& s = sums[p.indices[k]];
      s.x += p.normal[0] * (1.0 / 16384.0);
      s.y += p.normal[1] * (1.0 / 16384.0);
      s.z += p.normal[2] * (1.0 / 16384.0);
    }
    // An arithmetic shift, so negative components round toward minus infinity:
    // -11585 becomes -725 where 11585 becomes 724.
    for (int16_t& c : p.normal) c = static_cast<int16_t>(c >> 4);
  }
}
}  // namespace

void compute_normals(Object3D& object, Vec3d* points) {
  const int32_t count = object_vertices_in_use(object);
  store_face_normals(object, points, count);
  normalise_size(points, count);
  for (int32_t i = 0; i < count; ++i) {
    object.vertices[i][0] = trunc_to_i32(points[i].x);
    object.vertices[i][1] = trunc_to_i32(points[i].y);
    object.vertices[i][2] = trunc_to_i32(points[i].z);
  }
  sum_vertex_normals(object, points, count);
  for (int32_t i = 0; i < count; ++i) {
    const Vec3d& s = points[i];
    const double f = unit_factor(s.x, s.y, s.z);
    object.vertex_normals[i][0] = trunc_to_i16(s.x * f * NORMAL_ONE);
    object.vertex_normals[i][1] = trunc_to_i16(s.y * f * NORMAL_ONE);
    object.vertex_normals[i][2] = trunc_to_i16(s.z * f * NORMAL_ONE);
  }
  if (count > 0)
    std::memcpy(object.rotated_normals, object.vertex_normals,
                static_cast<size_t>(count) * sizeof object.vertex_normals[0]);
}
