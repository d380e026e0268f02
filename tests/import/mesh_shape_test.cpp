// The shaping of imported models: which way their faces turn (patches made to agree, closed and
// nearly closed ones turned outward, open ones left as written), faces with holes, and models
// whose points and lines hold the polygon count up.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "import/import.h"
#include "model/loader.h"
#include "support/import_run.h"
#include "support/scratch_dir.h"

namespace {

Vec3d sub(const Vec3d& a, const Vec3d& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3d cross(const Vec3d& a, const Vec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3d& a, const Vec3d& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Twice a polygon's area along its front face's normal, and its middle.
Vec3d normal_of(const ImportMesh& mesh, const ImportPolygon& f) {
  Vec3d n = {0, 0, 0};
  const Vec3d& o = mesh.vertices[f.indices[0]];
  for (int k = 1; k + 1 < f.vertex_count; ++k) {
    const Vec3d c =
        cross(sub(mesh.vertices[f.indices[k]], o), sub(mesh.vertices[f.indices[k + 1]], o));
    n = {n.x + c.x, n.y + c.y, n.z + c.z};
  }
  return n;
}
Vec3d middle_of(const ImportMesh& mesh, const ImportPolygon& f) {
  Vec3d c = {0, 0, 0};
  for (int k = 0; k < f.vertex_count; ++k) {
    const Vec3d& p = mesh.vertices[f.indices[k]];
    c = {c.x + p.x / f.vertex_count, c.y + p.y / f.vertex_count, c.z + p.z / f.vertex_count};
  }
  return c;
}

// The polygons whose front faces look toward `toward` (a point's direction from the polygon's
// middle, given as a function of the middle), and those that look away.
template <typename Toward>
std::pair<int, int> facing(const ImportMesh& mesh, Toward toward) {
  int with = 0, against = 0;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    const ImportPolygon& f = mesh.polygons[p];
    if (f.vertex_count < 3) continue;
    const double d = dot(normal_of(mesh, f), toward(middle_of(mesh, f)));
    (d > 0 ? with : against) += 1;
  }
  return {with, against};
}

// A sphere of `rings` x `segments` quads (triangles at the poles) about (cx, 0, 0), as OBJ
// faces numbered from `base`. Every `hole`th face is left out (0: none), every `scramble`th
// is written the other way (0: none), and `inward` writes all of them the other way.
struct Sphere {
  int rings = 16, segments = 24;
  double cx = 0;
  int hole = 0, scramble = 0;
  bool inward = false;
};

void write_sphere(std::ostringstream& out, const Sphere& s, int* base) {
  const double pi = 3.141592653589793;
  out << "v " << s.cx << " 1 0\nv " << s.cx << " -1 0\n";
  for (int i = 1; i < s.rings; ++i) {
    for (int j = 0; j < s.segments; ++j) {
      const double a = pi * i / s.rings, b = 2 * pi * j / s.segments;
      out << "v " << s.cx + std::sin(a) * std::cos(b) << " " << std::cos(a) << " "
          << -std::sin(a) * std::sin(b) << "\n";
    }
  }
  auto ring = [&](int i, int j) { return *base + 2 + (i - 1) * s.segments + j % s.segments; };
  int face = 0;
  auto emit = [&](std::initializer_list<int> corners) {
    ++face;
    if (s.hole != 0 && face % s.hole == 0) return;
    const bool reversed = s.inward != (s.scramble != 0 && face % s.scramble == 0);
    out << "f";
    if (reversed) {
      for (auto c = std::rbegin(corners); c != std::rend(corners); ++c) out << " " << *c;
    } else {
      for (int c : corners) out << " " << c;
    }
    out << "\n";
  };
  for (int j = 0; j < s.segments; ++j) emit({*base, ring(1, j), ring(1, j + 1)});
  for (int i = 1; i + 1 < s.rings; ++i) {
    for (int j = 0; j < s.segments; ++j)
      emit({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1)});
  }
  for (int j = 0; j < s.segments; ++j)
    emit({*base + 1, ring(s.rings - 1, j + 1), ring(s.rings - 1, j)});
  *base += 2 + (s.rings - 1) * s.segments;
}

// A flat sheet of n x n quads in the plane y = 0, facing up (or down), every `scramble`th quad
// written the other way; when `bowl` is set it bends down into half a sphere's shape.
std::string sheet(int n, bool up, int scramble, bool bowl) {
  std::ostringstream out;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double x = 2.0 * i / n - 1, z = 2.0 * j / n - 1;
      const double y = bowl ? -std::sqrt(std::fmax(0.0, 2.0 - x * x - z * z)) : 0.0;
      out << "v " << x << " " << y << " " << z << "\n";
    }
  }
  int face = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
      const bool reversed = !up != (scramble != 0 && ++face % scramble == 0);
      if (reversed)
        out << "f " << a << " " << d << " " << c << " " << b << "\n";
      else
        out << "f " << a << " " << b << " " << c << " " << d << "\n";
    }
  }
  return out.str();
}

std::string spheres(std::initializer_list<Sphere> list) {
  std::ostringstream out;
  int base = 1;
  for (const Sphere& s : list) write_sphere(out, s, &base);
  return out.str();
}

auto away_from_centre = [](const Vec3d& m) { return m; };
// Away from the middle of whichever of the two spheres (at x -2 and 2 before framing) the
// polygon belongs to.
auto away_from_own_centre = [](const Vec3d& m) {
  return Vec3d{m.x > 0 ? m.x - 50 : m.x + 50, m.y, m.z};
};
auto up = [](const Vec3d&) { return Vec3d{0, 1, 0}; };
auto outward_of_bowl = [](const Vec3d& m) { return Vec3d{m.x, m.y - 100, m.z}; };

TEST(ImportOrientation, EachPatchAgreesAndClosedOnesFaceOutward) {
  ScratchDir scratch;
  Sphere inward;
  inward.inward = true;
  Sphere holed = inward;
  holed.hole = 23;  // 16 of 384 faces gone: 64 of 1,472 sides open, as a model with gaps
  Sphere scrambled;
  scrambled.scramble = 5;
  Sphere scrambled_inward = scrambled;
  scrambled_inward.inward = true;
  Sphere left = inward, right;
  left.cx = -2;
  right.cx = 2;
  write_file("inward.obj", spheres({inward}));
  write_file("holed.obj", spheres({holed}));
  write_file("scrambled.obj", spheres({scrambled}));
  write_file("scrambled_inward.obj", spheres({scrambled_inward}));
  write_file("two.obj", spheres({left, right}));
  write_file("sheet_down.obj", sheet(12, false, 5, false));
  write_file("sheet_up.obj", sheet(12, true, 0, false));
  write_file("bowl_inward.obj", sheet(12, true, 0, true));  // up: the inside of the bowl
  struct Case {
    const char* file;
    bool turned;
    std::pair<int, int> (*check)(const ImportMesh&);  // polygons facing the right way, and not
  } cases[] = {
      {"inward.obj", true, [](const ImportMesh& m) { return facing(m, away_from_centre); }},
      {"holed.obj", true, [](const ImportMesh& m) { return facing(m, away_from_centre); }},
      {"scrambled.obj", false, [](const ImportMesh& m) { return facing(m, away_from_centre); }},
      {"scrambled_inward.obj", true,
       [](const ImportMesh& m) { return facing(m, away_from_centre); }},
      {"two.obj", true, [](const ImportMesh& m) { return facing(m, away_from_own_centre); }},
      // Open surfaces keep the way most of them were written.
      {"sheet_down.obj", false,
       [](const ImportMesh& m) {
         const auto f = facing(m, up);
         return std::pair<int, int>{f.second, f.first};
       }},
      {"sheet_up.obj", false, [](const ImportMesh& m) { return facing(m, up); }},
      {"bowl_inward.obj", false,
       [](const ImportMesh& m) {
         const auto f = facing(m, outward_of_bowl);
         return std::pair<int, int>{f.second, f.first};
       }},
  };
  for (const Case& c : cases) {
    for (bool flip : {false, true}) {
      ImportOptions options;
      options.flip = flip;
      Imported m;
      import(m, c.file, options);
      ASSERT_EQ(m.result, LOAD_OK) << c.file << ": " << load_error_detail();
      EXPECT_EQ(m.report.turned, c.turned) << c.file;
      const auto [right_way, wrong_way] = c.check(m.mesh);
      EXPECT_EQ(flip ? right_way : wrong_way, 0) << c.file << (flip ? " flipped" : "");
      EXPECT_GT(flip ? wrong_way : right_way, 0) << c.file << (flip ? " flipped" : "");
    }
  }
}

// Found by a model with a vertex shared by every face around it: finding a side among the
// sides of that vertex must not cost the whole list for each (the timing is a benchmark's).
TEST(ImportOrientation, ConeWithAThousandSidesInsideOutIsTurned) {
  ScratchDir scratch;
  std::ostringstream out;
  const int n = 1000;
  out << "v 0 2 0\nv 0 0 0\n";
  for (int i = 0; i < n; ++i)
    out << "v " << std::cos(6.283185307179586 * i / n) << " 0 "
        << std::sin(6.283185307179586 * i / n) << "\n";
  for (int i = 0; i < n; ++i) {
    const int a = 3 + i, b = 3 + (i + 1) % n;
    out << "f 1 " << a << " " << b << "\nf 2 " << b << " " << a << "\n";
  }
  write_file("cone.obj", out.str());
  Imported m;
  import(m, "cone.obj");
  ASSERT_EQ(m.result, LOAD_OK) << load_error_detail();
  EXPECT_TRUE(m.report.turned);
  EXPECT_GT(mesh_signed_volume(m.mesh), 0);
}

struct Point {
  double x, y;
};

// An outline in the plane z = 0, facing +z, as one OBJ face.
std::string face_obj(const std::vector<Point>& outline) {
  std::ostringstream out;
  out.precision(17);
  for (const Point& p : outline) out << "v " << p.x << " " << p.y << " 0\n";
  out << "f";
  for (size_t i = 0; i < outline.size(); ++i) out << " " << i + 1;
  out << "\n";
  return out.str();
}

// The corners of a circle of radius r, counter-clockwise (or clockwise), from angle `from` to
// `to` in turns, ends included.
std::vector<Point> arc(double r, double from, double to, int corners) {
  std::vector<Point> points;
  for (int i = 0; i < corners; ++i) {
    const double a = 6.283185307179586 * (from + (to - from) * i / (corners - 1));
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return points;
}

// An outline and its hole joined by a bridge edge, run there and back: round the outline from
// its first corner, across to the hole's first corner, round the hole the other way, and back.
std::vector<Point> bridged(const std::vector<Point>& outer, const std::vector<Point>& hole) {
  std::vector<Point> points = outer;
  points.push_back(outer.front());
  points.insert(points.end(), hole.rbegin(), hole.rend());
  points.push_back(hole.back());
  return points;
}

std::vector<Point> closed_ring(double r, int corners) {
  std::vector<Point> points = arc(r, 0, 1, corners + 1);
  points.pop_back();
  return points;
}

// A C: the outer arc one way, the inner arc back, with a gap between the ends.
std::vector<Point> c_shape(int corners_per_arc) {
  std::vector<Point> points = arc(2, 0.05, 0.95, corners_per_arc);
  const std::vector<Point> inner = arc(1, 0.95, 0.05, corners_per_arc);
  points.insert(points.end(), inner.begin(), inner.end());
  return points;
}

double shoelace(const std::vector<Point>& outline) {
  double sum = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Point &a = outline[i], &b = outline[(i + 1) % outline.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2;
}

TEST(ImportHoles, FacesWithHolesAndRingsKeepTheirShape) {
  ScratchDir scratch;
  const std::vector<Point> square = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
  const std::vector<Point> small_square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const std::vector<Point> triangle = {{-2, -2}, {2, -2}, {0, 2}};
  const std::vector<Point> small_triangle = {{-0.5, -1}, {0.5, -1}, {0, 0.5}};
  struct Case {
    const char* name;
    std::vector<Point> outline;
    Point empty;  // a point of the hole or the gap that no triangle may cover
  } cases[] = {
      {"square with a square hole", bridged(square, small_square), {0.5, 0.2}},
      // Eight corners: kept whole when read, cut where the loader would split it.
      {"triangle with a triangle hole", bridged(triangle, small_triangle), {0, -0.5}},
      {"ring of 48 corners each way", bridged(closed_ring(2, 48), closed_ring(1, 48)), {0, 0}},
      {"C of 300 corners", c_shape(150), {1.8, 0}},
      {"C of 6000 corners", c_shape(3000), {1.8, 0}},
  };
  for (const Case& c : cases) {
    write_file("face.obj", face_obj(c.outline));
    Imported m;
    import(m, "face.obj");
    ASSERT_EQ(m.result, LOAD_OK) << c.name << ": " << load_error_detail();
    EXPECT_GE(m.report.cut, 1) << c.name;
    double lo = 0, hi = 0;
    for (const Point& p : c.outline)
      lo = std::fmin(lo, std::fmin(p.x, p.y)), hi = std::fmax(hi, std::fmax(p.x, p.y));
    const double scale = IMPORT_EXTENT / (hi - lo);
    double area = 0;
    for (int64_t p = 0; p < m.mesh.polygons.count; ++p) {
      const ImportPolygon& f = m.mesh.polygons[p];
      const Vec3d n = normal_of(m.mesh, f);
      EXPECT_GE(n.z, 0) << c.name << ": polygon " << p << " faces away";
      area += std::fabs(n.z) / 2;
      // The empty point, framed as the model is, lies in no polygon.
      if (f.vertex_count != 3) continue;
      const Vec3d& a = m.mesh.vertices[f.indices[0]];
      const Vec3d& b = m.mesh.vertices[f.indices[1]];
      const Vec3d& d = m.mesh.vertices[f.indices[2]];
      const Vec3d e = {c.empty.x * scale, c.empty.y * scale, 0};
      auto side = [](const Vec3d& p, const Vec3d& q, const Vec3d& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
      };
      const bool covers = side(a, b, e) > 0 && side(b, d, e) > 0 && side(d, a, e) > 0;
      EXPECT_FALSE(covers) << c.name << ": polygon " << p << " covers the hole";
    }
    EXPECT_NEAR(area, shoelace(c.outline) * scale * scale, 1e-3 * area) << c.name;
  }
}

// Points and lines stay through simplification: a model that has too many of them is refused
// in words, and meshoptimizer is never asked for more triangles than there are.
TEST(ImportLimits, PointsAndLinesThatDoNotFitAreRefused) {
  ScratchDir scratch;
  std::ostringstream out;
  for (int i = 0; i < 1000; ++i) out << "v " << i << " " << (i * i) % 7 << " " << i % 13 << "\n";
  for (int i = 0; i < 20000; ++i)
    out << "f " << i % 998 + 1 << " " << i % 998 + 2 << " " << i % 998 + 3 << "\n";
  for (int i = 0; i < 70000; ++i) out << "l " << i % 999 + 1 << " " << i % 999 + 2 << "\n";
  write_file("lines.obj", out.str());
  Imported m;
  import(m, "lines.obj");
  EXPECT_EQ(m.result, LOAD_UNREADABLE);
  EXPECT_STREQ(load_error_detail(), "too large to simplify");
}

}  // namespace
