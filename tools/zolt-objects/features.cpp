// GEO objects that show the format's features: details, outlines, splits, points, lines.

#include <cmath>

#include "shapes.h"

namespace {

constexpr double PI = 3.14159265358979323846;

std::vector<int> add_rect(Mesh& mesh, Vec centre, Vec u, Vec v, double a, double b) {
  return {add_vertex(mesh, centre - u * a - v * b), add_vertex(mesh, centre + u * a - v * b),
          add_vertex(mesh, centre + u * a + v * b), add_vertex(mesh, centre - u * a + v * b)};
}

// A window on a wall: an outlined pane with a cross of lines over it (the cross on top).
void add_window(Mesh& mesh, int wall, Vec centre, Vec u, Vec v) {
  Vec across = u * 0.35, up = v * 0.4;
  add_detail(mesh, wall, {add_vertex(mesh, centre - across), add_vertex(mesh, centre + across)}, 5);
  add_detail(mesh, wall, {add_vertex(mesh, centre - up), add_vertex(mesh, centre + up)}, 5);
  add_detail(mesh, wall, add_rect(mesh, centre, u, v, 0.35, 0.4), 9 | 0x20);
}

}  // namespace

Mesh make_house() {
  // Walls 4 x 2 x 3 with gables up to a ridge at 3.2; the roof overhangs the gables.
  Mesh mesh;
  auto v = [&](double x, double y, double z) { return add_vertex(mesh, {x, y, z}); };
  int front =
      add_face(mesh, {v(-2, 0, 1.5), v(2, 0, 1.5), v(2, 2, 1.5), v(-2, 2, 1.5)}, 8, {0, 0, 1});
  int back =
      add_face(mesh, {v(-2, 0, -1.5), v(2, 0, -1.5), v(2, 2, -1.5), v(-2, 2, -1.5)}, 8, {0, 0, -1});
  for (int side = -1; side <= 1; side += 2) {
    double x = 2.0 * side;
    int gable =
        add_face(mesh, {v(x, 0, -1.5), v(x, 0, 1.5), v(x, 2, 1.5), v(x, 3.2, 0), v(x, 2, -1.5)}, 14,
                 {double(side), 0, 0});
    add_window(mesh, gable, {x, 1.2, 0}, {0, 0, 1}, {0, 1, 0});
  }
  add_face(mesh, {v(-2, 0, -1.5), v(2, 0, -1.5), v(2, 0, 1.5), v(-2, 0, 1.5)}, 7, {0, -1, 0});
  add_face(mesh, {v(-2.3, 1.8, 1.8), v(2.3, 1.8, 1.8), v(2.3, 3.3, 0), v(-2.3, 3.3, 0)}, 12,
           {0, 1, 1});
  add_face(mesh, {v(-2.3, 1.8, -1.8), v(2.3, 1.8, -1.8), v(2.3, 3.3, 0), v(-2.3, 3.3, 0)}, 12,
           {0, 1, -1});
  // The door: a frame drawn as an outline only, over the door itself.
  Vec z = {0, 0, 1}, x = {1, 0, 0}, y = {0, 1, 0};
  add_detail(mesh, front, {add_vertex(mesh, {0.25, 0.7, 1.5})}, 14);  // the door knob
  add_detail(mesh, front, add_rect(mesh, {0, 0.75, 1.5}, x, y, 0.45, 0.75), 6 | 0x30);
  add_detail(mesh, front, add_rect(mesh, {0, 0.7, 1.5}, x, y, 0.4, 0.7), 6);
  for (double cx : {-1.3, 1.3}) add_window(mesh, front, {cx, 1.1, 1.5}, x, y);
  for (double cx : {-1.3, 0.0, 1.3}) add_window(mesh, back, {cx, 1.1, -1.5}, x * -1.0, y);
  // A chimney standing through the back slope, and an aerial on it.
  double cx = 1.2, lo = 2.4, hi = 3.6;
  auto c = [&](double dx, double h, double dz) { return v(cx + dx, h, -0.9 + dz); };
  add_face(mesh, {c(-0.25, lo, 0.25), c(0.25, lo, 0.25), c(0.25, hi, 0.25), c(-0.25, hi, 0.25)}, 4,
           z);
  add_face(mesh, {c(-0.25, lo, -0.25), c(0.25, lo, -0.25), c(0.25, hi, -0.25), c(-0.25, hi, -0.25)},
           4, z * -1.0);
  add_face(mesh, {c(0.25, lo, -0.25), c(0.25, lo, 0.25), c(0.25, hi, 0.25), c(0.25, hi, -0.25)}, 4,
           x);
  add_face(mesh, {c(-0.25, lo, -0.25), c(-0.25, lo, 0.25), c(-0.25, hi, 0.25), c(-0.25, hi, -0.25)},
           4, x * -1.0);
  add_face(mesh, {c(-0.25, hi, -0.25), c(0.25, hi, -0.25), c(0.25, hi, 0.25), c(-0.25, hi, 0.25)},
           5, y);
  add_mark(mesh, {c(0, hi, 0), c(0, hi + 0.8, 0)}, 8);
  add_mark(mesh, {c(-0.3, hi + 0.6, 0), c(0.3, hi + 0.6, 0)}, 8);
  translate(mesh, {0, -2.2, 0});  // turn about the middle of the house
  add_frame(mesh, 3.5);
  return mesh;
}

Mesh make_star() {
  // A four-pointed star, 0.8 thick: its two faces are concave octagons, cut up on loading.
  Mesh mesh;
  std::vector<int> front, back;
  for (int i = 0; i < 8; ++i) {
    double a = PI / 2 + PI * i / 4, r = i % 2 == 0 ? 2.0 : 0.7;
    front.push_back(add_vertex(mesh, {r * std::cos(a), r * std::sin(a), 0.4}));
    back.push_back(add_vertex(mesh, {r * std::cos(a), r * std::sin(a), -0.4}));
  }
  add_face(mesh, front, 14, {0, 0, 1});
  add_face(mesh, back, 6, {0, 0, -1});
  for (int i = 0; i < 8; ++i) {
    int j = (i + 1) % 8;
    Vec mid = (mesh.vertices[front[i]] + mesh.vertices[front[j]]) * 0.5;
    add_face(mesh, {front[i], front[j], back[j], back[i]}, i % 2 == 0 ? 12 : 4, {mid.x, mid.y, 0});
  }
  return mesh;
}

Mesh make_saddle() {
  // y = x z / 2 over 8 x 8 cells: no quad is flat, so each is cut in two on loading. Both
  // sides are drawn, the top in green and the underside in blue.
  const int cells = 8;
  Mesh mesh;
  for (int i = 0; i <= cells; ++i) {
    for (int j = 0; j <= cells; ++j) {
      double x = -2.0 + 4.0 * i / cells, z = -2.0 + 4.0 * j / cells;
      add_vertex(mesh, {x, x * z / 2.0, z});
    }
  }
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < cells; ++i) {
      for (int j = 0; j < cells; ++j) {
        int a = i * (cells + 1) + j, b = a + 1, c = a + cells + 2, d = a + cells + 1;
        Vec mid = (mesh.vertices[a] + mesh.vertices[c]) * 0.5;
        Vec up = {-mid.z / 2.0, 1.0, -mid.x / 2.0};  // the surface normal
        int colour = (i + j) % 2 == 0 ? 10 : 11;
        if (side == 1) colour = (i + j) % 2 == 0 ? 9 : 1;
        add_face(mesh, {a, b, c, d}, colour, side == 0 ? up : up * -1.0);
      }
    }
  }
  add_frame(mesh, 3.2);
  return mesh;
}

Mesh make_orbits() {
  // An octahedron, three rings of 36 lines with three points on each, and a sphere of stars.
  Mesh mesh;
  int o[6];
  Vec axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) o[i] = add_vertex(mesh, axes[i] * 1.2);
  for (int i = 0; i < 8; ++i) {
    int a = o[i & 1], b = o[2 + ((i >> 1) & 1)], c = o[4 + ((i >> 2) & 1)];
    Vec out = mesh.vertices[a] + mesh.vertices[b] + mesh.vertices[c];
    add_face(mesh, {a, b, c}, i % 2 == 0 ? 12 : 4, out);
  }
  const int colours[3] = {9, 10, 14};
  for (int r = 0; r < 3; ++r) {
    double tilt = PI * r / 3;
    Vec u = {std::cos(tilt), 0, std::sin(tilt)},
        v = {-std::sin(tilt) * 0.5, std::sqrt(0.75), std::cos(tilt) * 0.5};
    std::vector<int> ring;
    for (int i = 0; i < 36; ++i) {
      double a = 2 * PI * i / 36;
      ring.push_back(add_vertex(mesh, u * (3 * std::cos(a)) + v * (3 * std::sin(a))));
    }
    for (int i = 0; i < 36; ++i) add_mark(mesh, {ring[i], ring[(i + 1) % 36]}, colours[r]);
    for (int k = 0; k < 3; ++k) add_mark(mesh, {ring[(12 * k + 4 * r) % 36]}, 8);
  }
  for (int i = 0; i < 80; ++i) {  // evenly spread: the golden-angle spiral
    double y = 1.0 - 2.0 * (i + 0.5) / 80, r = std::sqrt(1 - y * y),
           a = i * PI * (3 - std::sqrt(5.0));
    add_mark(mesh, {add_vertex(mesh, Vec{r * std::cos(a), y, r * std::sin(a)} * 5.0)},
             i % 3 == 0 ? 14 : 8);
  }
  return mesh;
}
