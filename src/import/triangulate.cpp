// Ear clipping over a circular list of the outline's corners. A corner is an ear when it turns
// left and no corner that turns right (only such a corner can be the first to poke into the
// triangle) lies in the triangle it cuts off. A corner at the very place of one of the
// triangle's own corners does not count: it is the other end of a bridge edge, where the
// outline runs out to a hole and back. Large outlines keep the corners that turn right in a
// grid of cells over the outline's box, so the search looks only at those close by; clipping an
// ear never makes a corner turn right, only the other way.
//
// When no ear is left, the outline crosses itself: first where two neighbouring sides cross
// (cut off as one triangle), then by splitting it along a diagonal that stays inside and
// clipping each half. The work is bounded: past a budget proportional to the corners, ears are
// taken by their turn alone, so a hostile outline costs time in proportion to its size.

#include "import/triangulate.h"

#include <algorithm>

namespace {

// Outlines of at most this many corners are searched in full for each ear; longer ones through
// the grid, of about one corner that turns right per cell.
constexpr int32_t LINEAR_SEARCH_CORNERS = 64;
constexpr int32_t MAX_GRID_SIDE = 512;
// Point tests allowed per corner before ears are taken by their turn alone.
constexpr int64_t TESTS_PER_CORNER = 2000;
// Splits within splits; deeper, the rest is taken by turns alone (the stack stays small).
constexpr int MAX_SPLIT_DEPTH = 32;

struct Node {
  double x, y;
  int32_t vertex;
  int32_t prev, next;            // the outline
  int32_t cell;                  // the grid cell it is listed in, or -1
  int32_t cell_prev, cell_next;  // the cell's list, -1 at its ends
};

struct Outline {
  ImportBuffer<Node> nodes;
  ImportBuffer<Triangle>* out;
  // The grid: side x side cells from (min_x, min_y), each the head of its list or -1; side 0
  // when the outline is searched in full.
  ImportBuffer<int32_t> cells;
  int32_t side;
  double min_x, min_y, cells_per_unit;
  int64_t tests_left;
  int depth;  // splits within splits
  bool no_memory;
};

double turn(const Node& a, const Node& b, const Node& c) {
  return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

bool same_place(const Node& a, const Node& b) {
  return a.x == b.x && a.y == b.y;
}

// Inside the counter-clockwise triangle (a, b, c) or on its sides.
bool in_triangle(const Node& a, const Node& b, const Node& c, const Node& p) {
  return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

// Whether corner p can keep the triangle (a, b, c) from being an ear.
bool blocks(const Node& a, const Node& b, const Node& c, const Node& p, const Outline& o) {
  if (same_place(p, a) || same_place(p, b) || same_place(p, c)) return false;
  return in_triangle(a, b, c, p) && turn(o.nodes[p.prev], p, o.nodes[p.next]) <= 0;
}

int32_t cell_at(const Outline& o, double v, double min) {
  const auto c = static_cast<int32_t>((v - min) * o.cells_per_unit);
  return c < 0 ? 0 : c >= o.side ? o.side - 1 : c;
}

void grid_add(Outline& o, int32_t i) {
  Node& n = o.nodes[i];
  n.cell = cell_at(o, n.y, o.min_y) * o.side + cell_at(o, n.x, o.min_x);
  n.cell_prev = -1;
  n.cell_next = o.cells[n.cell];
  if (n.cell_next >= 0) o.nodes[n.cell_next].cell_prev = i;
  o.cells[n.cell] = i;
}

void grid_remove(Outline& o, int32_t i) {
  Node& n = o.nodes[i];
  if (n.cell < 0) return;
  if (n.cell_prev >= 0)
    o.nodes[n.cell_prev].cell_next = n.cell_next;
  else
    o.cells[n.cell] = n.cell_next;
  if (n.cell_next >= 0) o.nodes[n.cell_next].cell_prev = n.cell_prev;
  n.cell = -1;
}

bool turns_right(const Outline& o, int32_t i) {
  const Node& n = o.nodes[i];
  return turn(o.nodes[n.prev], n, o.nodes[n.next]) <= 0;
}

void unlink(Outline& o, int32_t i) {
  Node& n = o.nodes[i];
  o.nodes[n.prev].next = n.next;
  o.nodes[n.next].prev = n.prev;
  if (o.side > 0) grid_remove(o, i);
}

// After its neighbour was clipped, a corner that turned right may turn left: it leaves the grid.
void recheck(Outline& o, int32_t i) {
  if (o.side > 0 && o.nodes[i].cell >= 0 && !turns_right(o, i)) grid_remove(o, i);
}

bool is_ear(Outline& o, int32_t ear) {
  const Node& b = o.nodes[ear];
  const Node& a = o.nodes[b.prev];
  const Node& c = o.nodes[b.next];
  if (turn(a, b, c) <= 0) return false;
  if (o.tests_left <= 0) return true;
  const double lo_x = std::min({a.x, b.x, c.x}), hi_x = std::max({a.x, b.x, c.x});
  const double lo_y = std::min({a.y, b.y, c.y}), hi_y = std::max({a.y, b.y, c.y});
  auto blocked = [&](const Node& p) {
    --o.tests_left;
    return p.x >= lo_x && p.x <= hi_x && p.y >= lo_y && p.y <= hi_y && blocks(a, b, c, p, o);
  };
  if (o.side == 0) {
    for (int32_t p = c.next; p != b.prev; p = o.nodes[p].next) {
      if (blocked(o.nodes[p])) return false;
    }
    return true;
  }
  const int32_t x0 = cell_at(o, lo_x, o.min_x), x1 = cell_at(o, hi_x, o.min_x);
  const int32_t y0 = cell_at(o, lo_y, o.min_y), y1 = cell_at(o, hi_y, o.min_y);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      --o.tests_left;
      for (int32_t p = o.cells[y * o.side + x]; p >= 0; p = o.nodes[p].cell_next) {
        if (p != b.prev && p != b.next && blocked(o.nodes[p])) return false;
      }
    }
  }
  return true;
}

void emit(Outline& o, int32_t a, int32_t b, int32_t c) {
  if (!o.out->push({{o.nodes[a].vertex, o.nodes[b].vertex, o.nodes[c].vertex}})) o.no_memory = true;
}

// Drops corners at the place of the next one and corners on the line through their
// neighbours, all round the outline from start; the corner where it now goes on, or -1 when
// fewer than three are left.
int32_t filter(Outline& o, int32_t start) {
  int32_t p = start, end = start;
  for (;;) {
    const Node& n = o.nodes[p];
    if (n.prev == n.next) return -1;
    if (same_place(n, o.nodes[n.next]) || turn(o.nodes[n.prev], n, o.nodes[n.next]) == 0) {
      const int32_t prev = n.prev;
      unlink(o, p);
      p = end = prev;  // the corner before may now be on a line itself
      continue;
    }
    p = n.next;
    if (p == end) return p;
  }
}

// Whether segments (p1, q1) and (p2, q2) cross or touch.
bool on_segment(const Node& p, const Node& q, const Node& r) {
  return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
         q.y >= std::min(p.y, r.y);
}
int sign(double v) {
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}
bool intersects(const Node& p1, const Node& q1, const Node& p2, const Node& q2) {
  const int o1 = sign(turn(p1, q1, p2)), o2 = sign(turn(p1, q1, q2));
  const int o3 = sign(turn(p2, q2, p1)), o4 = sign(turn(p2, q2, q1));
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && on_segment(p1, p2, q1)) || (o2 == 0 && on_segment(p1, q2, q1)) ||
         (o3 == 0 && on_segment(p2, p1, q2)) || (o4 == 0 && on_segment(p2, q1, q2));
}

// Whether the diagonal from a toward b leaves a into the inside of the outline.
bool locally_inside(const Outline& o, const Node& a, const Node& b) {
  const Node& prev = o.nodes[a.prev];
  const Node& next = o.nodes[a.next];
  return turn(prev, a, next) > 0 ? turn(a, b, next) <= 0 && turn(a, prev, b) <= 0
                                 : turn(a, b, prev) > 0 || turn(a, next, b) > 0;
}

// Two neighbouring sides that cross, (a, p) and (p.next, b): cut off as the triangle (a, p, b).
int32_t cure_crossings(Outline& o, int32_t start) {
  int32_t p = start;
  do {
    const int32_t a = o.nodes[p].prev, n = o.nodes[p].next, b = o.nodes[n].next;
    const Node &na = o.nodes[a], &nb = o.nodes[b];
    if (!same_place(na, nb) && intersects(na, o.nodes[p], o.nodes[n], nb) &&
        locally_inside(o, na, nb) && locally_inside(o, nb, na)) {
      emit(o, a, p, b);
      unlink(o, p);
      unlink(o, n);
      p = start = b;
    }
    p = o.nodes[p].next;
  } while (p != start && !o.no_memory && o.nodes[p].next != o.nodes[p].prev);
  return filter(o, p);
}

// Whether the diagonal (a, b) crosses a side of the outline.
bool crosses_outline(Outline& o, int32_t a, int32_t b) {
  int32_t p = a;
  do {
    const int32_t q = o.nodes[p].next;
    const Node &np = o.nodes[p], &nq = o.nodes[q];
    --o.tests_left;
    const bool at_an_end = np.vertex == o.nodes[a].vertex || nq.vertex == o.nodes[a].vertex ||
                           np.vertex == o.nodes[b].vertex || nq.vertex == o.nodes[b].vertex;
    if (!at_an_end && intersects(np, nq, o.nodes[a], o.nodes[b])) return true;
    p = q;
  } while (p != a);
  return false;
}

// Whether the middle of the diagonal (a, b) is inside the outline (the crossings of a ray).
bool middle_inside(const Outline& o, int32_t a, int32_t b) {
  const double mx = (o.nodes[a].x + o.nodes[b].x) / 2, my = (o.nodes[a].y + o.nodes[b].y) / 2;
  bool inside = false;
  int32_t p = a;
  do {
    const Node& np = o.nodes[p];
    const Node& nq = o.nodes[np.next];
    if ((np.y > my) != (nq.y > my) && nq.y != np.y &&
        mx < (nq.x - np.x) * (my - np.y) / (nq.y - np.y) + np.x)
      inside = !inside;
    p = np.next;
  } while (p != a);
  return inside;
}

// A diagonal that leaves both ends inward, crosses no side, has its middle inside, and does not
// run along the sides at b.
bool valid_diagonal(Outline& o, int32_t a, int32_t b) {
  const Node &na = o.nodes[a], &nb = o.nodes[b];
  const Node& b_prev = o.nodes[nb.prev];
  return o.nodes[na.next].vertex != nb.vertex && o.nodes[na.prev].vertex != nb.vertex &&
         !same_place(na, nb) && locally_inside(o, na, nb) && locally_inside(o, nb, na) &&
         (turn(o.nodes[na.prev], na, b_prev) != 0 || turn(na, b_prev, nb) != 0) &&
         !crosses_outline(o, a, b) && middle_inside(o, a, b);
}

// Joins a and b by a diagonal that splits the outline in two: a and b go on in one half,
// copies of them in the other; the copy of b, or -1 when out of memory.
int32_t split(Outline& o, int32_t a, int32_t b) {
  const auto a2 = static_cast<int32_t>(o.nodes.count), b2 = a2 + 1;
  const Node ca = o.nodes[a], cb = o.nodes[b];
  if (!o.nodes.push(ca) || !o.nodes.push(cb)) return -1;
  const int32_t an = o.nodes[a].next, bp = o.nodes[b].prev;
  o.nodes[a].next = b;
  o.nodes[b].prev = a;
  o.nodes[a2].next = an;
  o.nodes[an].prev = a2;
  o.nodes[b2].next = a2;
  o.nodes[a2].prev = b2;
  o.nodes[bp].next = b2;
  o.nodes[b2].prev = bp;
  return b2;
}

void clip(Outline& o, int32_t ear, int pass);

// Splits the outline along the first diagonal that stays inside it and clips both halves;
// true when one was found.
bool split_and_clip(Outline& o, int32_t start) {
  int32_t a = start;
  do {
    for (int32_t b = o.nodes[o.nodes[a].next].next; b != o.nodes[a].prev; b = o.nodes[b].next) {
      if (--o.tests_left <= 0) return false;
      if (o.nodes[a].vertex == o.nodes[b].vertex || !valid_diagonal(o, a, b)) continue;
      const int32_t other = split(o, a, b);
      if (other < 0) return o.no_memory = true, true;
      ++o.depth;
      const int32_t first = filter(o, a), second = filter(o, other);
      if (first >= 0) clip(o, first, 0);
      if (second >= 0 && !o.no_memory) clip(o, second, 0);
      --o.depth;
      return true;
    }
    a = o.nodes[a].next;
  } while (a != start);
  return false;
}

// Clips ears round the outline from `ear`. Pass 0 takes ears; once none is left, pass 1 drops
// corners that make no triangle and takes ears again, pass 2 mends neighbouring sides that
// cross and takes ears again, then the outline is split; where it cannot be, pass 3 takes every
// corner that turns left, as it does past the work budget.
void clip(Outline& o, int32_t ear, int pass) {
  int32_t stop = ear;
  while (!o.no_memory && o.nodes[ear].prev != o.nodes[ear].next) {
    const int32_t prev = o.nodes[ear].prev, next = o.nodes[ear].next;
    if (is_ear(o, ear)) {
      emit(o, prev, ear, next);
      unlink(o, ear);
      recheck(o, prev);
      recheck(o, next);
      ear = stop = o.nodes[next].next;
      continue;
    }
    ear = next;
    if (ear != stop) continue;
    if (pass == 0) {
      ear = filter(o, ear);
      if (ear >= 0) clip(o, ear, 1);
    } else if (pass == 1) {
      // Mending crossings and splitting move corners every way: the rest is searched in full.
      o.side = 0;
      ear = cure_crossings(o, ear);
      if (ear >= 0) clip(o, ear, 2);
    } else if (pass == 2) {
      if (o.depth < MAX_SPLIT_DEPTH && split_and_clip(o, ear)) return;
      o.tests_left = 0;
      clip(o, ear, 3);
    }
    // After pass 3 no corner turns left: what is left of the outline covers nothing.
    return;
  }
}

// Lists the corners that turn right in a grid over the outline's box.
bool make_grid(Outline& o, double width, double height) {
  int32_t right = 0;
  for (int32_t i = 0; i < o.nodes.count; ++i) right += turns_right(o, i) ? 1 : 0;
  int32_t side = 1;
  while (side < MAX_GRID_SIDE && side * side < right) side *= 2;
  const double size = std::max(width, height);
  if (!(size > 0) || !o.cells.resize(int64_t{side} * side)) return size > 0 ? false : true;
  std::fill(o.cells.data, o.cells.data + o.cells.count, -1);
  o.side = side;
  o.cells_per_unit = side / size;
  for (int32_t i = 0; i < o.nodes.count; ++i) {
    if (turns_right(o, i)) grid_add(o, i);
  }
  return true;
}

}  // namespace

bool triangulate_outline(const TrianglePoint* points, int32_t count, ImportBuffer<Triangle>& out) {
  if (count < 3) return true;
  Outline o{};
  o.out = &out;
  o.tests_left = TESTS_PER_CORNER * count;
  if (!o.nodes.reserve(count + 16)) return false;
  double hi_x = points[0].x, hi_y = points[0].y;
  o.min_x = hi_x;
  o.min_y = hi_y;
  for (int32_t i = 0; i < count; ++i) {
    const TrianglePoint& p = points[i];
    o.nodes.push({p.x, p.y, p.vertex, (i + count - 1) % count, (i + 1) % count, -1, -1, -1});
    o.min_x = std::min(o.min_x, p.x);
    o.min_y = std::min(o.min_y, p.y);
    hi_x = std::max(hi_x, p.x);
    hi_y = std::max(hi_y, p.y);
  }
  if (count > LINEAR_SEARCH_CORNERS && !make_grid(o, hi_x - o.min_x, hi_y - o.min_y)) return false;
  const int32_t start = filter(o, 0);
  if (start >= 0) clip(o, start, 0);
  return !o.no_memory;
}
