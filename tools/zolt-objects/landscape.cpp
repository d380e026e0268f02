// The landscape: 40 x 40 cells, 80 units wide, with two mountains, a lake, patchwork fields
// and a town of towers on a plain crossed by a road. The ground lies below the object's
// origin and the towers rise above it, so a camera flying at the origin's height skims the
// hills and passes between the towers.

#include <algorithm>
#include <cmath>

#include "shapes.h"

namespace {

constexpr int CELLS = 40;
constexpr double CELL = 2.0;
constexpr double GROUND = -4.5;
constexpr int WATER = -98;  // the lake surface, in twentieths

bool in_town(double x, double z) {
  return x >= -14 && x <= 6 && z >= -4 && z <= 12;
}

// Height in twentieths of a unit, so that flat cells are recognised exactly.
int height_at(double x, double z) {
  if (in_town(x, z)) return static_cast<int>(GROUND * 20);
  double h = GROUND + 3.8 * std::exp(-((x - 18) * (x - 18) + (z + 16) * (z + 16)) / 90.0) +
             2.4 * std::exp(-((x + 22) * (x + 22) + (z - 20) * (z - 20)) / 70.0) -
             1.4 * std::exp(-((x + 20) * (x + 20) + (z + 18) * (z + 18)) / 60.0) +
             0.3 * std::sin(x * 0.31) * std::cos(z * 0.27);
  return std::max(WATER, static_cast<int>(std::lround(h * 20)));
}

int ground_colour(int average, bool water, int i, int j) {
  if (water) return 9;
  if (average < -86) return (i + j) % 2 == 0 ? 10 : 2;  // patchwork fields
  if (average < -70) return 2;
  if (average < -52) return 3;
  if (average < -36) return 6;
  return 8;
}

// A tower standing on the ground, with lit windows drawn on its walls.
void add_tower(Mesh& mesh, double x, double z, double height, int colour) {
  double lo = GROUND, hi = GROUND + height, w = 0.8;
  auto v = [&](double dx, double y, double dz) { return add_vertex(mesh, {x + dx, y, z + dz}); };
  struct Wall {
    double ax, az, bx, bz;
    Vec out;
  } walls[4] = {{-w, w, w, w, {0, 0, 1}},
                {w, -w, -w, -w, {0, 0, -1}},
                {w, w, w, -w, {1, 0, 0}},
                {-w, -w, -w, w, {-1, 0, 0}}};
  for (const Wall& wall : walls) {
    int face = add_face(mesh,
                        {v(wall.ax, lo, wall.az), v(wall.bx, lo, wall.bz), v(wall.bx, hi, wall.bz),
                         v(wall.ax, hi, wall.az)},
                        colour, wall.out);
    for (double y = lo + 0.6; y + 0.5 < hi; y += 0.9) {
      for (double t : {0.3, 0.7}) {
        double cx = wall.ax + (wall.bx - wall.ax) * t, cz = wall.az + (wall.bz - wall.az) * t;
        double ex = (wall.bx - wall.ax) * 0.1, ez = (wall.bz - wall.az) * 0.1;
        add_detail(mesh, face,
                   {v(cx - ex, y, cz - ez), v(cx + ex, y, cz + ez), v(cx + ex, y + 0.45, cz + ez),
                    v(cx - ex, y + 0.45, cz - ez)},
                   14);
      }
    }
  }
  add_face(mesh, {v(-w, hi, -w), v(w, hi, -w), v(w, hi, w), v(-w, hi, w)}, 5, {0, 1, 0});
}

}  // namespace

Mesh make_valley() {
  Mesh mesh;
  int grid[CELLS + 1][CELLS + 1];
  int h[CELLS + 1][CELLS + 1];
  for (int i = 0; i <= CELLS; ++i) {
    for (int j = 0; j <= CELLS; ++j) {
      double x = -CELLS + CELL * i, z = -CELLS + CELL * j;
      h[i][j] = height_at(x, z);
      grid[i][j] = add_vertex(mesh, {x, h[i][j] / 20.0, z});
    }
  }
  const Vec up = {0, 1, 0};
  const int road_row = 22;  // the cells from z = 4 to z = 6
  for (int i = 0; i < CELLS; ++i) {
    for (int j = 0; j < CELLS; ++j) {
      int a = grid[i][j], b = grid[i + 1][j], c = grid[i + 1][j + 1], d = grid[i][j + 1];
      bool flat = h[i][j] + h[i + 1][j + 1] == h[i + 1][j] + h[i][j + 1];
      bool water = h[i][j] == WATER && h[i + 1][j] == WATER && h[i + 1][j + 1] == WATER &&
                   h[i][j + 1] == WATER;
      int colour =
          ground_colour((h[i][j] + h[i + 1][j] + h[i + 1][j + 1] + h[i][j + 1]) / 4, water, i, j);
      if (!flat) {  // a bent cell is laid as two triangles, which are flat
        add_face(mesh, {a, b, c}, colour, up);
        add_face(mesh, {a, c, d}, colour, up);
        continue;
      }
      double x0 = -CELLS + CELL * i, z0 = -CELLS + CELL * j;
      bool road = j == road_row && in_town(x0, z0) && in_town(x0 + CELL, z0 + CELL);
      int face = add_face(mesh, {a, b, c, d}, road ? 7 : colour, up);
      if (!road) continue;
      double y = GROUND;
      add_detail(mesh, face,
                 {add_vertex(mesh, {x0 + 0.3, y, z0 + 1}), add_vertex(mesh, {x0 + 1.3, y, z0 + 1})},
                 14);
      add_detail(mesh, face,
                 {add_vertex(mesh, {x0, y, z0 + 0.4}), add_vertex(mesh, {x0 + CELL, y, z0 + 0.4}),
                  add_vertex(mesh, {x0 + CELL, y, z0 + 1.6}), add_vertex(mesh, {x0, y, z0 + 1.6})},
                 5);
    }
  }
  const double towers[][4] = {{-11, 0, 5.5, 7}, {-7, 9, 4.0, 13}, {-3, 1, 6.5, 7},
                              {1, 9, 4.5, 13},  {3, 0, 3.0, 6},   {-11, 9, 3.5, 6}};
  for (const auto& t : towers) add_tower(mesh, t[0], t[1], t[2], static_cast<int>(t[3]));
  return mesh;
}
