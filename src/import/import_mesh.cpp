// The import's mesh record: merging corners by position, normalising, framing, compacting.

#include "import/import_mesh.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr double COORDINATE_STEPS = 10000.0;  // the four decimals of the object files

// A position's bits, the two zeros alike, mixed so that near positions land far apart.
uint64_t position_hash(const Vec3d& p) {
  uint64_t h = 0x9E3779B97F4A7C15u;
  for (double v : {p.x + 0.0, p.y + 0.0, p.z + 0.0}) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h ^= bits + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9u;
  }
  return h ^ (h >> 31);
}

bool same_position(const Vec3d& a, const Vec3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

uint64_t slot_of(uint64_t hash, int64_t vertex) {
  return (hash & 0xFFFFFFFF00000000u) | static_cast<uint64_t>(vertex + 1);
}

// Makes the table `size` slots long (a power of two) and places every vertex again.
bool rebuild_index(const ImportMesh& mesh, PositionIndex& index, int64_t size) {
  ImportBuffer<uint64_t> slots;
  if (!slots.resize(size)) return false;
  const uint64_t mask = static_cast<uint64_t>(size - 1);
  for (int64_t v = 0; v < mesh.vertices.count; ++v) {
    const uint64_t hash = position_hash(mesh.vertices[v]);
    uint64_t at = hash & mask;
    while (slots[static_cast<int64_t>(at)] != 0) at = (at + 1) & mask;
    slots[static_cast<int64_t>(at)] = slot_of(hash, v);
  }
  slots.move_to(index.slots);
  return true;
}

// Slots for `vertices` at most half full, so every probe sequence is short.
int64_t index_size_for(int64_t vertices) {
  int64_t size = 1024;
  while (size < 2 * vertices) size *= 2;
  return size;
}

double quantise(double v) {
  return std::nearbyint(v * COORDINATE_STEPS) / COORDINATE_STEPS;
}

}  // namespace

bool mesh_reserve_vertices(ImportMesh& mesh, PositionIndex& index, int64_t vertices) {
  const int64_t size = index_size_for(vertices);
  if (size > index.slots.count && !rebuild_index(mesh, index, size)) return false;
  return mesh.vertices.reserve(vertices);
}

int32_t mesh_vertex_at(ImportMesh& mesh, PositionIndex& index, const Vec3d& p) {
  if (2 * (mesh.vertices.count + 1) > index.slots.count &&
      !rebuild_index(mesh, index, index_size_for(mesh.vertices.count + 1)))
    return -1;
  if (mesh.vertices.count >= INT32_MAX - 1) return -1;
  const uint64_t hash = position_hash(p);
  const uint64_t mask = static_cast<uint64_t>(index.slots.count - 1);
  uint64_t at = hash & mask;
  for (;; at = (at + 1) & mask) {
    const uint64_t slot = index.slots[static_cast<int64_t>(at)];
    if (slot == 0) break;
    if ((slot ^ hash) >> 32 != 0) continue;
    const auto v = static_cast<int32_t>((slot & 0xFFFFFFFFu) - 1);
    if (same_position(mesh.vertices[v], p)) return v;
  }
  if (!mesh.vertices.push(p)) return -1;
  index.slots[static_cast<int64_t>(at)] = slot_of(hash, mesh.vertices.count - 1);
  return static_cast<int32_t>(mesh.vertices.count - 1);
}

void mesh_normalise(ImportMesh& mesh, double extent) {
  if (mesh.vertices.count == 0) return;
  Vec3d lo = mesh.vertices[0], hi = lo;
  for (int64_t i = 1; i < mesh.vertices.count; ++i) {
    const Vec3d& p = mesh.vertices[i];
    // Plain comparisons: the coordinates are finite, and fmin and fmax are calls on SSE2.
    lo = {p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z};
    hi = {p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z};
  }
  const Vec3d centre = {(lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5};
  const double largest = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
  const double scale = largest > 0.0 ? extent / largest : 1.0;
  for (int64_t i = 0; i < mesh.vertices.count; ++i) {
    Vec3d& p = mesh.vertices[i];
    p = {quantise((p.x - centre.x) * scale), quantise((p.y - centre.y) * scale),
         quantise((p.z - centre.z) * scale)};
  }
}

// The viewer places the camera the larger of the object's x and y sizes in front of its
// origin, here the middle of the model, and turns the model about that point. Whatever the
// turn, the model stays within the sphere of radius R about it, which from a distance D
// fills the cone of half-angle asin(R / D). The picture is narrowest vertically: a point
// (x, y, z) of the view is on the screen while |y| / z stays below 1600 / 2285, which the
// cone respects for D of at least 1.744 R. The frame vertices at (0, -h, 0) and (0, h, 0)
// make the y size at least 2h = 1.8 R, the rest is room for the rounding of the turns.
bool mesh_add_frame(ImportMesh& mesh) {
  double radius = 0.0;
  for (int64_t i = 0; i < mesh.vertices.count; ++i) {
    const Vec3d& p = mesh.vertices[i];
    const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (r > radius) radius = r;
  }
  const double half = quantise(0.9 * radius);
  return mesh.vertices.push({0.0, -half, 0.0}) && mesh.vertices.push({0.0, half, 0.0});
}

bool mesh_drop_unused_vertices(ImportMesh& mesh) {
  if (mesh.vertices.count == 0) return true;
  ImportBuffer<int32_t> renumbered;
  if (!renumbered.resize(mesh.vertices.count)) return false;
  std::memset(renumbered.data, 0xFF, static_cast<size_t>(renumbered.count) * sizeof(int32_t));
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    const ImportPolygon& polygon = mesh.polygons[p];
    for (int k = 0; k < polygon.vertex_count; ++k) renumbered[polygon.indices[k]] = 0;
  }
  int32_t kept = 0;
  for (int64_t v = 0; v < mesh.vertices.count; ++v) {
    if (renumbered[v] < 0) continue;
    renumbered[v] = kept;
    mesh.vertices[kept++] = mesh.vertices[v];
  }
  mesh.vertices.count = kept;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    ImportPolygon& polygon = mesh.polygons[p];
    for (int k = 0; k < polygon.vertex_count; ++k)
      polygon.indices[k] = renumbered[polygon.indices[k]];
  }
  return true;
}

int64_t mesh_triangle_count(const ImportMesh& mesh) {
  int64_t triangles = 0;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    if (mesh.polygons[p].vertex_count >= 3) triangles += mesh.polygons[p].vertex_count - 2;
  }
  return triangles;
}
