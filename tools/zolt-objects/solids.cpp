// The small GEO objects.

#include <cmath>

#include "shapes.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// A regular polygon of `count` corners around centre in the plane of u and v.
std::vector<int> add_ring(Mesh& mesh, Vec centre, Vec u, Vec v, double radius, int count,
                          double phase = 0.0) {
  std::vector<int> ring;
  for (int i = 0; i < count; ++i) {
    double a = phase + 2.0 * PI * i / count;
    ring.push_back(
        add_vertex(mesh, centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a))));
  }
  return ring;
}

// A rectangle of half sizes a and b around centre in the plane of u and v.
std::vector<int> add_rect(Mesh& mesh, Vec centre, Vec u, Vec v, double a, double b) {
  return {add_vertex(mesh, centre - u * a - v * b), add_vertex(mesh, centre + u * a - v * b),
          add_vertex(mesh, centre + u * a + v * b), add_vertex(mesh, centre - u * a + v * b)};
}

}  // namespace

Mesh make_torus() {
  // 24 segments around, 12 around the tube; each quad is an isosceles trapezoid, so flat.
  const int around = 24, tube = 12;
  const double big = 10.0, small = 4.0;
  const int bands[12] = {12, 6, 14, 10, 11, 9, 12, 6, 14, 10, 11, 8};
  Mesh mesh;
  for (int i = 0; i < around; ++i) {
    double t = 2.0 * PI * i / around;
    for (int j = 0; j < tube; ++j) {
      double p = 2.0 * PI * j / tube, r = big + small * std::cos(p);
      add_vertex(mesh, {r * std::cos(t), small * std::sin(p), r * std::sin(t)});
    }
  }
  for (int i = 0; i < around; ++i) {
    double t = 2.0 * PI * (i + 0.5) / around;
    Vec core = {big * std::cos(t), 0.0, big * std::sin(t)};
    for (int j = 0; j < tube; ++j) {
      int a = i * tube + j, b = i * tube + (j + 1) % tube;
      int c = ((i + 1) % around) * tube + (j + 1) % tube, d = ((i + 1) % around) * tube + j;
      Vec mid = (mesh.vertices[a] + mesh.vertices[c]) * 0.5;
      add_face(mesh, {a, b, c, d}, bands[i / 2], mid - core);
    }
  }
  return mesh;
}

Mesh make_die() {
  // Opposite faces add up to seven; pips are octagons drawn over the outlined faces.
  static const int pips[6][6][2] = {{{0, 0}},
                                    {{-1, -1}, {1, 1}},
                                    {{-1, -1}, {0, 0}, {1, 1}},
                                    {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
                                    {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
                                    {{-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}}};
  struct Side {
    Vec normal, u, v;
    int value;
  } sides[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 6},
                {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 5},
                {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 3}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 4}};
  Mesh mesh;
  for (const Side& side : sides) {
    int face = add_face(mesh, add_rect(mesh, side.normal, side.u, side.v, 1.0, 1.0), 8 | 0x20,
                        side.normal);
    int pip_colour = side.value == 1 ? 12 : 5;
    for (int k = 0; k < side.value; ++k) {
      Vec at = side.normal + side.u * (0.5 * pips[side.value - 1][k][0]) +
               side.v * (0.5 * pips[side.value - 1][k][1]);
      add_detail(mesh, face, add_ring(mesh, at, side.u, side.v, 0.17, 8, PI / 8), pip_colour);
    }
  }
  add_frame(mesh, 1.7);
  return mesh;
}
