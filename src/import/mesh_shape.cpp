// The shape of the imported polygons: large faces cut into fans, faces the loader would
// split cut into triangles in the face's own plane (covering the face, its holes kept),
// triangles joined into quads, and which way each patch of faces turns.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "import/import.h"
#include "import/import_mesh.h"
#include "import/triangulate.h"
#include "model/geo_loader.h"

namespace {

struct Point2 {
  double x, y;
};

Vec3d cross(const Vec3d& a, const Vec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3d& a, const Vec3d& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The corners of a face laid into its own plane (Newell's normal) so that they turn
// counter-clockwise; false for a face that has no plane (all corners on one line).
bool flatten(const ImportMesh& mesh, const int32_t* corners, int32_t count, Point2* out) {
  Vec3d n = {0.0, 0.0, 0.0};
  for (int32_t i = 0; i < count; ++i) {
    const Vec3d& a = mesh.vertices[corners[i]];
    const Vec3d& b = mesh.vertices[corners[(i + 1) % count]];
    n = {n.x + (a.y - b.y) * (a.z + b.z), n.y + (a.z - b.z) * (a.x + b.x),
         n.z + (a.x - b.x) * (a.y + b.y)};
  }
  const double length = std::sqrt(dot(n, n));
  if (!(length > 0.0)) return false;
  n = {n.x / length, n.y / length, n.z / length};
  Vec3d u = std::fabs(n.x) < 0.9 ? cross(n, {1, 0, 0}) : cross(n, {0, 1, 0});
  const double u_length = std::sqrt(dot(u, u));
  u = {u.x / u_length, u.y / u_length, u.z / u_length};
  const Vec3d v = cross(n, u);
  for (int32_t i = 0; i < count; ++i) {
    const Vec3d& p = mesh.vertices[corners[i]];
    out[i] = {dot(p, u), dot(p, v)};
  }
  return true;
}

double turn(const Point2& a, const Point2& b, const Point2& c) {
  return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

bool is_convex(const Point2* p, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (turn(p[i], p[(i + 1) % count], p[(i + 2) % count]) < 0) return false;
  }
  return true;
}

bool push_polygon(ImportBuffer<ImportPolygon>& out, const int32_t* corners, int count,
                  uint8_t colour) {
  ImportPolygon polygon{};
  for (int k = 0; k < count; ++k) polygon.indices[k] = corners[k];
  polygon.vertex_count = static_cast<uint8_t>(count);
  polygon.colour = colour;
  return out.push(polygon);
}

// Triangles around the first corner.
bool fan_triangles(ImportBuffer<ImportPolygon>& out, const int32_t* corners, int32_t count,
                   uint8_t colour) {
  for (int32_t i = 1; i + 1 < count; ++i) {
    const int32_t triangle[3] = {corners[0], corners[i], corners[i + 1]};
    if (!push_polygon(out, triangle, 3, colour)) return false;
  }
  return true;
}

// Cuts a face into triangles that cover it, holes kept (see import/triangulate.h), in the
// plane the face lies in; a face with no plane (all its corners on one line) covers nothing,
// and makes a fan. False when out of memory.
bool cut_into_triangles(const ImportMesh& mesh, ImportBuffer<ImportPolygon>& out,
                        const int32_t* corners, int32_t count, uint8_t colour) {
  ImportBuffer<Point2> flat;
  ImportBuffer<TrianglePoint> outline;
  ImportBuffer<Triangle> triangles;
  if (!flat.resize(count) || !outline.resize(count)) return false;
  if (!flatten(mesh, corners, count, flat.data)) return fan_triangles(out, corners, count, colour);
  for (int32_t i = 0; i < count; ++i) outline[i] = {flat[i].x, flat[i].y, corners[i]};
  if (!triangulate_outline(outline.data, count, triangles)) return false;
  for (int64_t t = 0; t < triangles.count; ++t) {
    if (!push_polygon(out, triangles[t].corners, 3, colour)) return false;
  }
  return true;
}

// The corners of a polygon as the loader will read them.
void loader_corners(const ImportMesh& mesh, const int32_t* indices, int count, Vec3d* out) {
  for (int k = 0; k < count; ++k) out[k] = geo_scaled(mesh.vertices[indices[k]]);
}

bool loader_keeps_whole(const ImportMesh& mesh, const int32_t* indices, int count) {
  Vec3d corners[MAX_POLYGON_VERTICES];
  loader_corners(mesh, indices, count, corners);
  return corners_flat_and_convex(corners, count);
}

// The directed edges (a, b) of the polygons, listed by their first vertex a (each list holds
// the b and the polygon of every edge from a, sorted by b and then by polygon): built in two
// passes, with no hashing, and small enough to stay in the caches. A lookup searches one list
// by halves, so a vertex that thousands of faces share (the tip of a cone) costs no more than
// any other.
struct EdgeLists {
  struct Edge {
    int32_t to, polygon;
  };
  ImportBuffer<int64_t> first;  // edges from a: first[a] .. first[a + 1] - 1
  ImportBuffer<Edge> edges;
};

bool edge_before(const EdgeLists::Edge& x, const EdgeLists::Edge& y) {
  return x.to != y.to ? x.to < y.to : x.polygon < y.polygon;
}

// Lists the edges of the polygons that `take` accepts; false when out of memory.
template <typename Take>
bool list_edges(const ImportMesh& mesh, EdgeLists& lists, Take take) {
  if (!lists.first.resize(mesh.vertices.count + 1)) return false;
  int64_t total = 0;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    const ImportPolygon& polygon = mesh.polygons[p];
    if (!take(polygon)) continue;
    for (int k = 0; k < polygon.vertex_count; ++k) ++lists.first[polygon.indices[k] + 1];
    total += polygon.vertex_count;
  }
  for (int64_t v = 0; v < mesh.vertices.count; ++v) lists.first[v + 1] += lists.first[v];
  if (!lists.edges.resize(total)) return false;
  ImportBuffer<int64_t> next;
  if (!next.resize(mesh.vertices.count)) return false;
  std::memcpy(next.data, lists.first.data, static_cast<size_t>(next.count) * sizeof(int64_t));
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    const ImportPolygon& polygon = mesh.polygons[p];
    if (!take(polygon)) continue;
    for (int k = 0; k < polygon.vertex_count; ++k) {
      const int32_t a = polygon.indices[k], b = polygon.indices[(k + 1) % polygon.vertex_count];
      lists.edges[next[a]++] = {b, static_cast<int32_t>(p)};
    }
  }
  // The polygons went in in order, so most lists are sorted by polygon already; sorting by
  // the far end makes the edges of one pair of vertices neighbours.
  for (int64_t v = 0; v < mesh.vertices.count; ++v) {
    EdgeLists::Edge* from = lists.edges.data + lists.first[v];
    EdgeLists::Edge* to = lists.edges.data + lists.first[v + 1];
    if (to - from < 2) continue;  // (and no step past a list that has no block at all)
    if (to - from > 16) {
      std::sort(from, to, edge_before);
      continue;
    }
    for (EdgeLists::Edge* e = from + 1; e < to; ++e) {  // most vertices have a few sides
      const EdgeLists::Edge moved = *e;
      EdgeLists::Edge* at = e;
      for (; at > from && edge_before(moved, at[-1]); --at) *at = at[-1];
      *at = moved;
    }
  }
  return true;
}

// The polygons that have the directed edge (a, b), in their order: edges[*begin .. *end - 1].
void find_edge(const EdgeLists& lists, int32_t a, int32_t b, int64_t* begin, int64_t* end) {
  const EdgeLists::Edge* from = lists.edges.data + lists.first[a];
  const EdgeLists::Edge* to = lists.edges.data + lists.first[a + 1];
  const EdgeLists::Edge* lo = std::lower_bound(
      from, to, b, [](const EdgeLists::Edge& e, int32_t value) { return e.to < value; });
  const EdgeLists::Edge* hi = std::upper_bound(
      lo, to, b, [](int32_t value, const EdgeLists::Edge& e) { return value < e.to; });
  *begin = lo - lists.edges.data;
  *end = hi - lists.edges.data;
}

// How many polygons have the directed edge (a, b), and the first of them in *polygon.
int64_t count_edge(const EdgeLists& lists, int32_t a, int32_t b, int32_t* polygon) {
  int64_t begin, end;
  find_edge(lists, a, b, &begin, &end);
  if (end > begin) *polygon = lists.edges[begin].polygon;
  return end - begin;
}

// The triangles u and t, t = (a, b, c) and u holding the edge (b, a) and the corner d, as the
// quad (a, d, b, c); false when they do not make one the loader keeps whole.
bool join(const ImportMesh& mesh, const ImportPolygon& t, int k, const ImportPolygon& u,
          int32_t quad[4]) {
  const int32_t a = t.indices[k], b = t.indices[(k + 1) % 3], c = t.indices[(k + 2) % 3];
  int32_t d = -1;
  for (int j = 0; j < 3; ++j) {
    if (u.indices[j] != a && u.indices[j] != b) d = u.indices[j];
  }
  if (d < 0 || d == c) return false;
  quad[0] = a;
  quad[1] = d;
  quad[2] = b;
  quad[3] = c;
  return loader_keeps_whole(mesh, quad, 4);
}

// The first edge (a, b) in a's list, and how many there are, counted up to `most`.
int64_t first_edge(const EdgeLists& lists, int32_t a, int32_t b, int most, int* count) {
  const EdgeLists::Edge* from = lists.edges.data + lists.first[a];
  const EdgeLists::Edge* to = lists.edges.data + lists.first[a + 1];
  const EdgeLists::Edge* lo = std::lower_bound(
      from, to, b, [](const EdgeLists::Edge& e, int32_t value) { return e.to < value; });
  *count = 0;
  for (const EdgeLists::Edge* e = lo; e != to && e->to == b && *count < most; ++e) ++*count;
  return lo - lists.edges.data;
}

// The polygon across the side (a, b) of polygon p, when exactly two polygons have that side
// (it is paired): its index, with *same true when it runs along the side the same way as p.
// -1 for a side that is open, shared by more than two polygons, or used twice by p itself
// (the bridge of a face with a hole); *paired says which of these it was not.
int32_t across(const EdgeLists& lists, int32_t p, int32_t a, int32_t b, bool* same, bool* paired) {
  int ahead = 0, back = 0;
  const int64_t f = first_edge(lists, a, b, 3, &ahead);
  const int64_t r = ahead <= 2 ? first_edge(lists, b, a, 3 - ahead, &back) : 0;
  *paired = ahead + back == 2;
  if (!*paired) return -1;
  *same = back == 0;
  const int32_t q =
      *same ? lists.edges[f].polygon != p ? lists.edges[f].polygon : lists.edges[f + 1].polygon
            : lists.edges[r].polygon;
  return q == p ? -1 : q;
}

// A polygon's twice area as a vector along its front face's normal, and six times the volume
// its faces enclose seen from the origin, added to n and volume.
void add_polygon(const ImportMesh& mesh, const ImportPolygon& f, Vec3d* n, double* volume) {
  const Vec3d& o = mesh.vertices[f.indices[0]];
  for (int k = 1; k + 1 < f.vertex_count; ++k) {
    const Vec3d& p = mesh.vertices[f.indices[k]];
    const Vec3d& q = mesh.vertices[f.indices[k + 1]];
    const Vec3d c = cross({p.x - o.x, p.y - o.y, p.z - o.z}, {q.x - o.x, q.y - o.y, q.z - o.z});
    *n = {n->x + c.x, n->y + c.y, n->z + c.z};
    *volume += dot(o, cross(p, q));
  }
}

// A patch counts as nearly closed when at most this share of its sides is open and its holes,
// measured by what its faces' areas leave uncancelled, are at most this share of its area (a
// closed surface's area vectors add up to nothing; a sheet's add up to its whole area).
constexpr double NEARLY_CLOSED_OPEN_SIDES = 0.1;
constexpr double NEARLY_CLOSED_HOLES = 0.1;

// One patch: the polygons reached from `seed` across paired sides, appended to `order` with
// turn[p] set where p must be turned to agree with the seed. False when out of memory.
bool gather_patch(const ImportMesh& mesh, const EdgeLists& lists, int32_t seed,
                  ImportBuffer<int32_t>& order, ImportBuffer<uint8_t>& seen,
                  ImportBuffer<uint8_t>& turn, int64_t* sides, int64_t* open_sides) {
  const int64_t start = order.count;
  if (!order.push(seed)) return false;
  seen[seed] = 1;
  for (int64_t i = start; i < order.count; ++i) {
    const int32_t p = order[i];
    const ImportPolygon& f = mesh.polygons[p];
    for (int k = 0; k < f.vertex_count; ++k) {
      const int32_t a = f.indices[k], b = f.indices[(k + 1) % f.vertex_count];
      bool same = false, paired = false;
      const int32_t q = across(lists, p, a, b, &same, &paired);
      ++*sides;
      if (!paired) ++*open_sides;
      if (q < 0 || seen[q]) continue;
      seen[q] = 1;
      turn[q] = static_cast<uint8_t>(turn[p] ^ (same ? 1 : 0));
      if (!order.push(q)) return false;
    }
  }
  return true;
}

// Decides a patch's way round (see mesh_orient_faces), in turn[] of its polygons
// order[start .. end - 1]; true when it was turned outward. One pass sums, for the polygons kept
// as they are and for those turned to agree, their areas, area vectors and volumes; seen from
// a point c instead of the origin, a triangle's volume loses c . n of its area vector n.
bool settle_patch(const ImportMesh& mesh, const ImportBuffer<int32_t>& order, int64_t start,
                  int64_t end, ImportBuffer<uint8_t>& turn, int64_t sides, int64_t open_sides) {
  double area[2] = {0.0, 0.0}, volume[2] = {0.0, 0.0};
  Vec3d normal[2] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  Vec3d lo = mesh.vertices[mesh.polygons[order[start]].indices[0]], hi = lo;
  for (int64_t i = start; i < end; ++i) {
    const ImportPolygon& f = mesh.polygons[order[i]];
    const int way = turn[order[i]];
    Vec3d n = {0.0, 0.0, 0.0};
    add_polygon(mesh, f, &n, &volume[way]);
    normal[way] = {normal[way].x + n.x, normal[way].y + n.y, normal[way].z + n.z};
    area[way] += std::sqrt(dot(n, n));
    for (int k = 0; k < f.vertex_count; ++k) {
      const Vec3d& p = mesh.vertices[f.indices[k]];
      lo = {p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z};
      hi = {p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z};
    }
  }
  // The file's own winding wherever its faces agree: the way most of the area runs.
  const int against = area[1] > area[0] ? 1 : 0;
  const double kept = against ? -1.0 : 1.0;  // the sign of the polygons not turned to agree
  const Vec3d centre = {(lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5};
  const Vec3d holes = {kept * (normal[0].x - normal[1].x), kept * (normal[0].y - normal[1].y),
                       kept * (normal[0].z - normal[1].z)};
  const double seen_from_centre = kept * (volume[0] - volume[1]) - dot(centre, holes);
  const bool nearly_closed =
      static_cast<double>(open_sides) <= NEARLY_CLOSED_OPEN_SIDES * static_cast<double>(sides) &&
      std::sqrt(dot(holes, holes)) <= NEARLY_CLOSED_HOLES * (area[0] + area[1]);
  const bool outward = nearly_closed && seen_from_centre < 0.0;
  const uint8_t flip = static_cast<uint8_t>(against ^ (outward ? 1 : 0));
  for (int64_t i = start; i < end; ++i) turn[order[i]] ^= flip;
  return outward;
}

void turn_polygon(ImportPolygon& f) {
  for (int i = 0, j = f.vertex_count - 1; i < j; ++i, --j) {
    const int32_t t = f.indices[i];
    f.indices[i] = f.indices[j];
    f.indices[j] = t;
  }
}

}  // namespace

bool mesh_add_face(ImportMesh& mesh, const int32_t* corners, int32_t count, uint8_t colour,
                   ImportReport& report) {
  if (count <= MAX_POLYGON_VERTICES) return push_polygon(mesh.polygons, corners, count, colour);
  ImportBuffer<Point2> flat;
  if (!flat.resize(count)) return false;
  if (!flatten(mesh, corners, count, flat.data) || !is_convex(flat.data, count)) {
    ++report.cut;
    return cut_into_triangles(mesh, mesh.polygons, corners, count, colour);
  }
  ++report.fanned;
  for (int32_t start = 1; start + 1 < count; start += MAX_POLYGON_VERTICES - 2) {
    int32_t piece[MAX_POLYGON_VERTICES] = {corners[0]};
    int n = 1;
    for (int32_t i = start; i < count && n < MAX_POLYGON_VERTICES; ++i) piece[n++] = corners[i];
    if (!push_polygon(mesh.polygons, piece, n, colour)) return false;
  }
  return true;
}

bool mesh_cut_bad_polygons(ImportMesh& mesh, ImportReport& report) {
  int64_t first_bad = -1;
  for (int64_t p = 0; p < mesh.polygons.count && first_bad < 0; ++p) {
    const ImportPolygon& polygon = mesh.polygons[p];
    if (polygon.vertex_count > 3 &&
        !loader_keeps_whole(mesh, polygon.indices, polygon.vertex_count))
      first_bad = p;
  }
  if (first_bad < 0) return true;
  ImportBuffer<ImportPolygon> out;
  if (!out.reserve(mesh.polygons.count + mesh.polygons.count / 4)) return false;
  std::memcpy(static_cast<void*>(out.data), mesh.polygons.data,
              static_cast<size_t>(first_bad) * sizeof(ImportPolygon));
  out.count = first_bad;
  for (int64_t p = first_bad; p < mesh.polygons.count; ++p) {
    const ImportPolygon polygon = mesh.polygons[p];
    if (polygon.vertex_count <= 3 ||
        loader_keeps_whole(mesh, polygon.indices, polygon.vertex_count)) {
      if (!out.push(polygon)) return false;
      continue;
    }
    ++report.cut;
    if (!cut_into_triangles(mesh, out, polygon.indices, polygon.vertex_count, polygon.colour))
      return false;
  }
  out.move_to(mesh.polygons);
  return true;
}

bool mesh_pair_triangles(ImportMesh& mesh, ImportReport& report) {
  EdgeLists edges;
  if (!list_edges(mesh, edges, [](const ImportPolygon& t) { return t.vertex_count == 3; }))
    return false;
  enum : uint8_t { OPEN, JOINED, GONE };
  ImportBuffer<uint8_t> state;
  if (!state.resize(mesh.polygons.count)) return false;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    ImportPolygon& t = mesh.polygons[p];
    if (t.vertex_count != 3 || state[p] != OPEN) continue;
    for (int k = 0; k < 3; ++k) {
      int32_t u = -1;
      count_edge(edges, t.indices[(k + 1) % 3], t.indices[k], &u);
      if (u < 0 || u == p || state[u] != OPEN || mesh.polygons[u].vertex_count != 3 ||
          mesh.polygons[u].colour != t.colour)
        continue;
      int32_t quad[4];
      if (!join(mesh, t, k, mesh.polygons[u], quad)) continue;
      std::memcpy(t.indices, quad, sizeof quad);
      t.vertex_count = 4;
      state[p] = JOINED;
      state[u] = GONE;
      ++report.paired;
      break;
    }
  }
  int64_t kept = 0;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    if (state[p] != GONE) mesh.polygons[kept++] = mesh.polygons[p];
  }
  mesh.polygons.count = kept;
  return true;
}

double mesh_signed_volume(const ImportMesh& mesh) {
  double sum = 0.0;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    const ImportPolygon& f = mesh.polygons[p];
    for (int k = 1; k + 1 < f.vertex_count; ++k) {
      sum += dot(mesh.vertices[f.indices[0]],
                 cross(mesh.vertices[f.indices[k]], mesh.vertices[f.indices[k + 1]]));
    }
  }
  return sum;
}

void mesh_turn_faces(ImportMesh& mesh) {
  for (int64_t p = 0; p < mesh.polygons.count; ++p) turn_polygon(mesh.polygons[p]);
}

bool mesh_orient_faces(ImportMesh& mesh, ImportReport& report) {
  auto surface = [](const ImportPolygon& f) { return f.vertex_count >= 3; };
  EdgeLists edges;
  ImportBuffer<int32_t> order;
  ImportBuffer<uint8_t> seen, turn;
  if (!list_edges(mesh, edges, surface) || !order.reserve(mesh.polygons.count) ||
      !seen.resize(mesh.polygons.count) || !turn.resize(mesh.polygons.count))
    return false;
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    if (seen[p] || !surface(mesh.polygons[p])) continue;
    const int64_t start = order.count;
    int64_t sides = 0, open_sides = 0;
    if (!gather_patch(mesh, edges, static_cast<int32_t>(p), order, seen, turn, &sides, &open_sides))
      return false;
    if (settle_patch(mesh, order, start, order.count, turn, sides, open_sides))
      report.turned = true;
  }
  for (int64_t p = 0; p < mesh.polygons.count; ++p) {
    if (turn[p]) turn_polygon(mesh.polygons[p]);
  }
  return true;
}
