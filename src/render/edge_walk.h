#pragma once
// The edge walker shared by the scan-line fills. Vertex coordinates carry 4 fraction bits
// (16 units per pixel); edge positions and interpolants carry 16. Starting at the top
// vertex, chain A walks to lower vertex indices and chain B to higher ones; each row
// between their current edges is handed to the fill's span writer. Integer arithmetic
// only, nothing allocated. The walk can also be recorded as its stretches of rows between
// changes of edge (a plan), which then draw any band of rows without walking the edges
// again.
//
// Products and shifts are 32-bit and wrap as the machine's do. Only edges that a row never
// samples (a near-horizontal edge between two rows) can wrap; their values are replaced
// before any span uses them.

#include <cstdint>

#include "platform/bitmap.h"
#include "render/clip.h"
#include "render/fill.h"
#include "render/wrap32.h"

// One side of a row: where the current edge crosses it and how that moves from row to row.
template <int N>
struct EdgeSide {
  int32_t x;  // pixels, 16 fraction bits
  int32_t x_step;
  int32_t w[N];  // interpolants (value or normal), 16 fraction bits
  int32_t w_step[N];
};

template <>
struct EdgeSide<0> {  // the flat fill interpolates nothing
  int32_t x;
  int32_t x_step;
};

// One side of the polygon: the current edge and where it ends.
template <int N>
struct EdgeChain : EdgeSide<N> {
  int32_t vertex;  // the vertex the current edge ends at
  int32_t end;     // first scan position that needs the next edge
};

// Sets the chain on the edge from its current vertex to vertex `next`, at scan position y.
template <int N, typename Attr>
inline void edge_chain_fetch(EdgeChain<N>& chain, const ClipVertex* q, int32_t next, int32_t y,
                             Attr attr) {
  using namespace wrap32;
  const ClipVertex& s = q[chain.vertex];
  const ClipVertex& n = q[next];
  const int32_t dy = wrap_sub(n.y, s.y);
  const int32_t dx = wrap_sub(n.x, s.x);
  // Sample at the centre of the pixel row: 8 units below the scan position.
  const int32_t along = wrap_add(wrap_sub(y, s.y), 8);
  chain.x_step = dy != 0 ? wrap_div(wrap_shl(dx, 16), dy) : wrap_shl(dx, 16);
  chain.x = wrap_add(wrap_shl(s.x, 12), wrap_mul(along, chain.x_step) >> 4);
  if constexpr (N > 0) {
    for (int k = 0; k < N; ++k) {
      const int32_t sw = attr(s, k);
      const int32_t dw = wrap_sub(attr(n, k), sw);
      chain.w_step[k] = dy != 0 ? wrap_div(wrap_shl(dw, 20), dy) : wrap_shl(dw, 16);
      chain.w[k] = wrap_add(wrap_shl(sw, 16), wrap_mul(along, chain.w_step[k]) >> 4);
    }
  }
  chain.end = (n.y + 8) & ~15;
  chain.vertex = next;
}

// Moves the side `rows` rows down its edge: a 32-bit value stepped n times is the value
// plus n times the step, wrapping included, so it ends exactly where the row-by-row walk
// would.
template <int N>
inline void edge_side_skip(EdgeSide<N>& side, int32_t rows) {
  using namespace wrap32;
  side.x = wrap_add(side.x, wrap_mul(side.x_step, rows));
  if constexpr (N > 0) {
    for (int k = 0; k < N; ++k) side.w[k] = wrap_add(side.w[k], wrap_mul(side.w_step[k], rows));
  }
}

// Walks the edges of the polygon of the n vertices at q from the top and calls
// run(y, y_end, a, b) for every stretch of scan positions y, y + 16, ... below y_end that
// lies between two changes of edge, with the chains as they stand at y. run leaves them
// as they stand at y_end, or returns false to end the walk. attr(vertex, k) gives
// interpolant k of a vertex.
template <int N, typename Attr, typename Run>
inline void edge_runs(const ClipVertex* q, int32_t n, Attr attr, Run run) {
  if (n < 3) return;
  int32_t top = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (q[i].y <= q[top].y) top = i;  // ties: the highest index
  }
  int32_t y = (q[top].y + 7) & ~15;
  EdgeChain<N> a{}, b{};
  a.vertex = b.vertex = top;
  a.end = b.end = y - 16;  // both chains fetch an edge at once
  int32_t edges_left = n;
  do {
    while (a.end <= y && edges_left > 0) {
      --edges_left;
      edge_chain_fetch(a, q, a.vertex == 0 ? n - 1 : a.vertex - 1, y, attr);
    }
    while (b.end <= y && edges_left > 0) {
      --edges_left;
      edge_chain_fetch(b, q, b.vertex == n - 1 ? 0 : b.vertex + 1, y, attr);
    }
    const int32_t y_end = a.end < b.end ? a.end : b.end;
    if (y < y_end) {
      if (!run(y, y_end, static_cast<EdgeSide<N>&>(a), static_cast<EdgeSide<N>&>(b))) return;
      y = y_end;
    }
  } while (edges_left > 0);
}

// The rows of scan positions y .. y_end - 16 between the sides a and b: calls
// span(row, xs, len, start_side, end_side) for every span of at least one pixel, and
// leaves the sides at y_end.
template <int N, typename Span>
inline void edge_rows(Bitmap& target, int32_t y, int32_t y_end, EdgeSide<N>& a, EdgeSide<N>& b,
                      Span& span) {
  if (y >= y_end) return;
  uint8_t* row = target.rows[y >> 4];
  while (y < y_end) {
    const bool a_starts = a.x <= b.x;
    const EdgeSide<N>& start = a_starts ? a : b;
    const EdgeSide<N>& finish = a_starts ? b : a;
    const int32_t xs = (start.x + 128) >> 16;
    const int32_t len = (finish.x >> 16) - xs + 1;
    if (len > 0) span(row, xs, len, start, finish);
    a.x = wrap32::wrap_add(a.x, a.x_step);
    b.x = wrap32::wrap_add(b.x, b.x_step);
    if constexpr (N > 0) {
      for (int k = 0; k < N; ++k) {
        a.w[k] = wrap32::wrap_add(a.w[k], a.w_step[k]);
        b.w[k] = wrap32::wrap_add(b.w[k], b.w_step[k]);
      }
    }
    y += 16;
    row += target.width;
  }
}

// The rows of one stretch that lie in the band (scan positions band_top .. band_bottom -
// 16): those above it are skipped without visiting them. False when the band ends within
// the stretch, so that nothing below it is walked.
template <int N, typename Span>
inline bool edge_rows_in_band(Bitmap& target, int32_t y, int32_t y_end, EdgeSide<N>& a,
                              EdgeSide<N>& b, Span& span, int32_t band_top, int32_t band_bottom) {
  if (y >= band_bottom) return false;
  if (y < band_top) {
    const int32_t rows = ((y_end < band_top ? y_end : band_top) - y) >> 4;
    edge_side_skip(a, rows);
    edge_side_skip(b, rows);
    y += rows * 16;
  }
  const int32_t stop = y_end < band_bottom ? y_end : band_bottom;
  edge_rows(target, y, stop, a, b, span);
  return stop == y_end;
}

// Walks the polygon of the n vertices at q and calls span(row, xs, len, start_side,
// end_side) for every span of at least one pixel. A banded walk (Banded true) skips the
// rows above its band without visiting them and stops below it.
template <int N, bool Banded = false, typename Attr, typename Span>
inline void edge_walk(Bitmap& target, const ClipVertex* q, int32_t n, Attr attr, Span span,
                      RowBand band = {}) {
  const int32_t band_top = band.first_row * 16, band_bottom = band.end_row * 16;
  edge_runs<N>(q, n, attr, [&](int32_t y, int32_t y_end, EdgeSide<N>& a, EdgeSide<N>& b) {
    if constexpr (Banded) {
      return edge_rows_in_band(target, y, y_end, a, b, span, band_top, band_bottom);
    } else {
      edge_rows(target, y, y_end, a, b, span);
      return true;
    }
  });
}

// One stretch of a polygon's rows between two changes of edge, with its sides as they
// stand at its first row: a fill worked out once and drawn band by band.
template <int N>
struct EdgeRun {
  int32_t y, y_end;  // scan positions
  EdgeSide<N> a, b;
};

// The stretches of the polygon of the n vertices at q, at most `room` of them (n - 1 is
// always enough); returns how many, or -1 when they do not fit.
template <int N, typename Attr>
inline int32_t edge_plan(const ClipVertex* q, int32_t n, Attr attr, EdgeRun<N>* out, int32_t room) {
  int32_t runs = 0;
  edge_runs<N>(q, n, attr, [&](int32_t y, int32_t y_end, EdgeSide<N>& a, EdgeSide<N>& b) {
    if (runs == room) {
      runs = -1;
      return false;
    }
    out[runs++] = EdgeRun<N>{y, y_end, a, b};
    const int32_t rows = (y_end - y) >> 4;
    edge_side_skip(a, rows);
    edge_side_skip(b, rows);
    return true;
  });
  return runs;
}

// Draws the rows of the band that the stretches reach, exactly as the walk draws them.
template <int N, typename Span>
inline void edge_plan_rows(Bitmap& target, const EdgeRun<N>* runs, int32_t count, RowBand band,
                           Span span) {
  const int32_t band_top = band.first_row * 16, band_bottom = band.end_row * 16;
  for (int32_t i = 0; i < count; ++i) {
    if (runs[i].y_end <= band_top) continue;
    EdgeSide<N> a = runs[i].a, b = runs[i].b;
    if (!edge_rows_in_band(target, runs[i].y, runs[i].y_end, a, b, span, band_top, band_bottom)) {
      return;
    }
  }
}
