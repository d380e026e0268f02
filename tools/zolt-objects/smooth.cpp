// The GEM objects: smooth surfaces of many faces.

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "shapes.h"

namespace {

// Generates three closed surfaces from formulas, each as a mesh of faces with colour 1. The
// functions share one pattern: lay out the vertices in a known order, work out face indices from
// that order, and give add_face a direction pointing away from the inside, so the index order need
// not be right beforehand. The sphere is refined from a coarse solid, while the other two join
// neighbouring rings of vertices.
constexpr double PI = 3.14159265358979323846;

// The vector must not be zero, as its length is the divisor.
Vec unit(Vec v) {
  return v * (1.0 / std::sqrt(dot(v, v)));
}

}  // namespace

Mesh make_icosphere() {
  // An icosahedron whose faces are cut in four, five times over: 20,480 triangles.
  Mesh mesh;
  // The golden ratio: with it the twelve corners below are those of a regular icosahedron, and
  // unit puts them on the sphere of radius 1.
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  const double corners[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                 {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                 {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (const auto& c : corners) add_vertex(mesh, unit({c[0], c[1], c[2]}));
  std::vector<std::vector<int>> faces = {
      {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int level = 0; level < 5; ++level) {
    // Starts empty at each level, since the edges of one level are not those of the next.
    std::map<std::pair<int, int>, int> middles;
    auto middle = [&](int a, int b) {
      // Two triangles sharing an edge may name its ends in either order. Sorting makes (5, 0) and
      // (0, 5) one key, so both get the same middle vertex: the first level adds 30 vertices for
      // 60 triangle sides.
      std::pair<int, int> key = {std::min(a, b), std::max(a, b)};
      auto found = middles.find(key);
      if (found != middles.end()) return found->second;
      int m = add_vertex(mesh, unit((mesh.vertices[a] + mesh.vertices[b]) * 0.5));
      middles[key] = m;
      return m;
    };
    std::vector<std::vector<int>> finer;
    for (const auto& f : faces) {
      int ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
      // Three corner triangles and the one between the middles replace the old face.
      finer.insert(finer.end(), {{f[0], ab, ca}, {f[1], bc, ab}, {f[2], ca, bc}, {ab, bc, ca}});
    }
    faces.swap(finer);
  }
  // The sphere is centred on the origin, so a corner's own position points outward.
  for (const auto& f : faces) add_face(mesh, f, 1, mesh.vertices[f[0]]);
  add_frame(mesh, 1.4);
  return mesh;
}

Mesh make_knot() {
  // The trefoil (sin t + 2 sin 2t, cos t - 2 cos 2t, -sin 3t) as a tube of 240 x 12 quads,
  // each laid as two triangles; the rings follow the curve's own (Frenet) frame.
  const int steps = 240, sides = 12;
  Mesh mesh;
  std::vector<Vec> centres;
  for (int i = 0; i < steps; ++i) {
    double t = 2.0 * PI * i / steps;
    Vec c = {std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
             -std::sin(3 * t)};
    // d1 and d2 are the first and second derivatives of c by t; a change to the curve must be
    // carried into both.
    Vec d1 = {std::cos(t) + 4 * std::cos(2 * t), -std::sin(t) + 4 * std::sin(2 * t),
              -3 * std::cos(3 * t)};
    Vec d2 = {-std::sin(t) - 8 * std::sin(2 * t), -std::cos(t) + 8 * std::cos(2 * t),
              9 * std::sin(3 * t)};
    // The order matters: the binormal needs d1 and d2 not to be parallel, and the normal has unit
    // length without another division because the binormal and tangent are perpendicular unit
    // vectors.
    Vec tangent = unit(d1), binormal = unit(cross(d1, d2)), normal = cross(binormal, tangent);
    centres.push_back(c);
    for (int j = 0; j < sides; ++j) {
      double a = 2.0 * PI * j / sides;
      add_vertex(mesh, c + normal * (0.45 * std::cos(a)) + binormal * (0.45 * std::sin(a)));
    }
  }
  for (int i = 0; i < steps; ++i) {
    int n = (i + 1) % steps;
    for (int j = 0; j < sides; ++j) {
      int k = (j + 1) % sides;
      // Both wraps close the tube. For i = 0 and j = 11, k is 0 and the corners are 11, 0, 12 and
      // 23.
      int a = i * sides + j, b = i * sides + k, c = n * sides + k, d = n * sides + j;
      add_face(mesh, {a, b, c}, 1, mesh.vertices[a] - centres[i]);
      add_face(mesh, {a, c, d}, 1, mesh.vertices[d] - centres[n]);
    }
  }
  return mesh;
}

Mesh make_vase() {
  // A closed vase turned from the profile r(y), 32 x 24 flat quads and two caps of triangles.
  const int around = 32, rings = 24;
  Mesh mesh;
  // One ring more than there are bands: 25 rings of 32 make 800 vertices, with y running from 0 to
  // 3.
  for (int i = 0; i <= rings; ++i) {
    double y = 3.0 * i / rings, r = 0.75 + 0.4 * std::sin(2.1 * y + 0.3) - 0.1 * y;
    for (int j = 0; j < around; ++j) {
      double a = 2.0 * PI * j / around;
      add_vertex(mesh, {r * std::cos(a), y, r * std::sin(a)});
    }
  }
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < around; ++j) {
      int k = (j + 1) % around;
      int a = i * around + j, b = i * around + k, c = (i + 1) * around + k,
          d = (i + 1) * around + j;
      Vec mid = (mesh.vertices[a] + mesh.vertices[c]) * 0.5;
      // The height is left out because only the direction away from the axis decides which side is
      // outside.
      add_face(mesh, {a, b, c, d}, 1, {mid.x, 0, mid.z});
    }
  }
  int bottom = add_vertex(mesh, {0, 0, 0}), top = add_vertex(mesh, {0, 3, 0});
  for (int j = 0; j < around; ++j) {
    int k = (j + 1) % around;
    // The lowest ring was added first, so j and k are its vertex indices as they stand.
    add_face(mesh, {bottom, j, k}, 1, {0, -1, 0});
    add_face(mesh, {top, rings * around + j, rings * around + k}, 1, {0, 1, 0});
  }
  translate(mesh, {0, -1.5, 0});  // turn about the middle
  return mesh;
}
