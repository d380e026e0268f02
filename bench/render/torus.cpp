// The benchmarks' torus.
#include "torus.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "model/geometry.h"

// A torus of around x across quads (or twice as many triangles), prepared as a loader
// leaves an object.
void make_torus(Object3D& object, int around, int across, bool triangles) {
  object_reset(object);
  const int vertices = around * across;
  const int polygons = triangles ? 2 * vertices : vertices;
  // The 16-bit casts cap both counts at 65,535; 325 by 100 in triangles gives 32,500 vertices and
  // 65,000 polygons, which just fits.
  object_reserve_vertices(object, static_cast<uint16_t>(vertices));
  object_reserve_polygons(object, static_cast<uint16_t>(polygons));
  std::vector<Vec3d> points;
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      const double a = i * 6.283185307179586 / around, b = j * 6.283185307179586 / across;
      // The tube has radius 1 around a circle of radius 3, so r runs from 2 to 4.
      const double r = 3 + std::cos(b);
      points.push_back({r * std::cos(a), std::sin(b), r * std::sin(a)});
    }
  }
  int32_t count = 0;
  auto add = [&](std::initializer_list<int> corners, int colour) {
    Polygon& p = object.polygons[count++];
    p = Polygon{};
    p.object = &object;
    for (int c : corners) p.indices[p.vertex_count++] = static_cast<uint16_t>(c);
    // Colours cycle through 1 to 15 and never give 0: 14 becomes 15, 15 becomes 1.
    p.colour = static_cast<int16_t>(1 + colour % 15);
  };
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      // The modulo joins the last ring and the last column back to the first, closing the surface
      // without duplicate vertices.
      const int i1 = (i + 1) % around, j1 = (j + 1) % across;
      // Taken a, b, c, d, the corners face outward by the right-hand rule; both triangles keep
      // that order and share the diagonal a-c.
      const int a = i * across + j, b = i * across + j1, c = i1 * across + j1, d = i1 * across + j;
      if (triangles) {
        add({a, b, c}, i + j);
        add({a, c, d}, i + j + 1);
      } else {
        add({a, b, c, d}, i + j);
      }
    }
  }
  // Set before the calls below, which receive the points without a length.
  object.vertex_count = vertices;
  object.polygon_count = polygons;
  object.last_polygon = object.polygons + polygons;
  split_bad_polygons(object, points.data(), true);
  compute_normals(object, points.data());
  object_compute_bounds(object);
}
