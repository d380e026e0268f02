// Simplification: every corner becomes a vertex of its position and its face's colour, so
// meshoptimizer sees a colour border as a seam and keeps it, and each triangle it leaves
// takes the colour of its corners.

#include "import/simplify.h"

#include <meshoptimizer.h>

#include <cstring>

#include "model/loader.h"

namespace {

// Error bounds tried in turn, as fractions of the model's size: the first is about a pixel
// of the first view, the second about five.
constexpr float ERROR_BOUNDS[] = {0.01f, 0.05f};

struct Wedges {
  ImportBuffer<uint32_t> indices;  // three per triangle, into the wedges
  ImportBuffer<float> positions;   // three per wedge
  ImportBuffer<int32_t> vertex;    // the mesh vertex of each wedge
  ImportBuffer<uint8_t> colour;    // its face's colour
};

uint64_t wedge_hash(uint64_t key) {
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53u;
  return key ^ (key >> 33);
}

// One wedge per vertex and colour used together; false when out of memory.
bool build_wedges(const ImportMesh& mesh, Wedges& w) {
  const int64_t triangles = mesh_triangle_count(mesh);
  int64_t size = 1024;
  while (size < 6 * triangles) size *= 2;
  ImportBuffer<uint64_t> keys;
  ImportBuffer<uint32_t> slots;
  if (!keys.resize(size) || !slots.resize(size) || !w.indices.reserve(3 * triangles)) return false;
  std::memset(keys.data, 0xFF, static_cast<size_t>(size) * sizeof(uint64_t));
  const uint64_t mask = static_cast<uint64_t>(size - 1);
  auto wedge = [&](int32_t v, uint8_t colour, uint32_t* out) {
    const uint64_t key = static_cast<uint64_t>(v) * 16 + colour;
    uint64_t at = wedge_hash(key) & mask;
    while (keys[static_cast<int64_t>(at)] != UINT64_MAX && keys[static_cast<int64_t>(at)] != key)
      at = (at + 1) & mask;
    if (keys[static_cast<int64_t>(at)] != key) {
      const Vec3d& p = mesh.vertices[v];
      keys[static_cast<int64_t>(at)] = key;
      slots[static_cast<int64_t>(at)] = static_cast<uint32_t>(w.vertex.count);
      if (!w.vertex.push(v) || !w.colour.push(colour) ||
          !w.positions.push(static_cast<float>(p.x)) ||
          !w.positions.push(static_cast<float>(p.y)) || !w.positions.push(static_cast<float>(p.z)))
        return false;
    }
    *out = slots[static_cast<int64_t>(at)];
    return true;
  };
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    const ImportPolygon& f = mesh.polygons[p];
    for (int k = 1; k + 1 < f.vertex_count; ++k) {
      uint32_t corner[3];
      if (!wedge(f.indices[0], f.colour, &corner[0]) ||
          !wedge(f.indices[k], f.colour, &corner[1]) ||
          !wedge(f.indices[k + 1], f.colour, &corner[2]))
        return false;
      for (uint32_t c : corner) w.indices.push(c);  // reserved above
    }
  }
  return true;
}

// meshoptimizer's triangles toward the target, into `out`; their number of indices.
size_t simplify_wedges(const Wedges& w, int64_t target, uint32_t* out) {
  const auto count = static_cast<size_t>(w.indices.count);
  // meshoptimizer asserts that it is never asked for more triangles than it is given: a model
  // whose points and lines hold the polygon count up can aim above its own triangles.
  const size_t wanted =
      static_cast<size_t>(3 * target) < count ? static_cast<size_t>(3 * target) : count;
  if (wanted == count) {
    std::memcpy(out, w.indices.data, count * sizeof *out);
    return count;
  }
  const auto vertices = static_cast<size_t>(w.vertex.count);
  size_t kept = count;
  for (float bound : ERROR_BOUNDS) {
    kept = meshopt_simplify(out, w.indices.data, count, w.positions.data, vertices,
                            3 * sizeof(float), wanted, bound, 0, nullptr);
    if (kept <= wanted) return kept;
  }
  // The borders (the model's own and those between colours) can hold the count up: the
  // sloppy simplifier reaches any target, at the cost of the borders.
  return meshopt_simplifySloppy(out, w.indices.data, count, w.positions.data, vertices,
                                3 * sizeof(float), wanted, 1.0f, nullptr);
}

// The simplification itself; false when out of memory.
bool simplify(ImportMesh& mesh, int64_t target) {
  Wedges w;
  if (!build_wedges(mesh, w)) return false;
  ImportBuffer<uint32_t> kept;
  if (!kept.resize(w.indices.count)) return false;
  const size_t n = w.indices.count > 0 ? simplify_wedges(w, target, kept.data) : 0;
  ImportBuffer<ImportPolygon> out;
  if (!out.reserve(static_cast<int64_t>(n / 3) + 16)) return false;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    if (mesh.polygons[p].vertex_count < 3 && !out.push(mesh.polygons[p])) return false;
  }
  for (size_t t = 0; t + 2 < n; t += 3) {
    ImportPolygon triangle{};
    for (int k = 0; k < 3; ++k) triangle.indices[k] = w.vertex[kept[static_cast<int64_t>(t) + k]];
    if (triangle.indices[0] == triangle.indices[1] || triangle.indices[1] == triangle.indices[2] ||
        triangle.indices[2] == triangle.indices[0])
      continue;
    triangle.vertex_count = 3;
    triangle.colour = w.colour[kept[static_cast<int64_t>(t)]];
    if (!out.push(triangle)) return false;
  }
  out.move_to(mesh.polygons);
  return mesh_drop_unused_vertices(mesh);
}

}  // namespace

int mesh_simplify(ImportMesh& mesh, int64_t target) {
  return simplify(mesh, target) ? LOAD_OK : LOAD_NO_MEMORY;
}
