#pragma once
// The edge walker shared by the scan-line fills. Vertex coordinates carry 4 fraction bits
// (16 units per pixel); edge positions and interpolants carry 16. Starting at the top
// vertex, chain A walks to lower vertex indices and chain B to higher ones; each row
// between their current edges is handed to the fill's span writer. Integer arithmetic
// only, nothing allocated.
//
// Products and shifts are 32-bit and wrap as the machine's do. Only edges that a row never
// samples (a near-horizontal edge between two rows) can wrap; their values are replaced
// before any span uses them.

#include <cstdint>

#include "platform/bitmap.h"
#include "render/clip.h"
#include "render/fill.h"
#include "render/wrap32.h"

// One side of the polygon: the current edge and where it ends.
template <int N>
struct EdgeChain {
  int32_t vertex;  // the vertex the current edge ends at
  int32_t end;     // first scan position that needs the next edge
  int32_t x;       // pixels, 16 fraction bits
  int32_t x_step;
  int32_t w[N > 0 ? N : 1];  // interpolants (value or normal), 16 fraction bits
  int32_t w_step[N > 0 ? N : 1];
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
  for (int k = 0; k < N; ++k) {
    const int32_t sw = attr(s, k);
    const int32_t dw = wrap_sub(attr(n, k), sw);
    chain.w_step[k] = dy != 0 ? wrap_div(wrap_shl(dw, 20), dy) : wrap_shl(dw, 16);
    chain.w[k] = wrap_add(wrap_shl(sw, 16), wrap_mul(along, chain.w_step[k]) >> 4);
  }
  chain.end = (n.y + 8) & ~15;
  chain.vertex = next;
}

// Moves the chain `rows` rows down the edge: a 32-bit value stepped n times is the value
// plus n times the step, wrapping included, so it ends exactly where the row-by-row walk
// would.
template <int N>
inline void edge_chain_skip(EdgeChain<N>& chain, int32_t rows) {
  using namespace wrap32;
  chain.x = wrap_add(chain.x, wrap_mul(chain.x_step, rows));
  for (int k = 0; k < N; ++k) chain.w[k] = wrap_add(chain.w[k], wrap_mul(chain.w_step[k], rows));
}

// Walks the polygon of the n vertices at q and calls span(row, xs, len, start_chain,
// end_chain) for every span of at least one pixel. attr(vertex, k) gives interpolant k of
// a vertex. A banded walk (Banded true) skips the rows above its band without visiting
// them and stops below it.
template <int N, bool Banded = false, typename Attr, typename Span>
inline void edge_walk(Bitmap& target, const ClipVertex* q, int32_t n, Attr attr, Span span,
                      RowBand band = {}) {
  const int32_t band_top = band.first_row * 16, band_bottom = band.end_row * 16;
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
    if constexpr (Banded) {
      if (y >= band_bottom) return;
    }
    while (a.end <= y && edges_left > 0) {
      --edges_left;
      edge_chain_fetch(a, q, a.vertex == 0 ? n - 1 : a.vertex - 1, y, attr);
    }
    while (b.end <= y && edges_left > 0) {
      --edges_left;
      edge_chain_fetch(b, q, b.vertex == n - 1 ? 0 : b.vertex + 1, y, attr);
    }
    int32_t y_end = a.end < b.end ? a.end : b.end;
    if (y < y_end) {
      uint8_t* row = target.rows[y >> 4];
      if constexpr (Banded) {
        if (y < band_top) {
          const int32_t rows = ((y_end < band_top ? y_end : band_top) - y) >> 4;
          edge_chain_skip(a, rows);
          edge_chain_skip(b, rows);
          y += rows * 16;
          row += rows * target.width;
        }
        if (y_end > band_bottom) y_end = band_bottom;
      }
      while (y < y_end) {
        const bool a_starts = a.x <= b.x;
        const EdgeChain<N>& start = a_starts ? a : b;
        const EdgeChain<N>& finish = a_starts ? b : a;
        const int32_t xs = (start.x + 128) >> 16;
        const int32_t len = (finish.x >> 16) - xs + 1;
        if (len > 0) span(row, xs, len, start, finish);
        a.x = wrap32::wrap_add(a.x, a.x_step);
        b.x = wrap32::wrap_add(b.x, b.x_step);
        for (int k = 0; k < N; ++k) {
          a.w[k] = wrap32::wrap_add(a.w[k], a.w_step[k]);
          b.w[k] = wrap32::wrap_add(b.w[k], b.w_step[k]);
        }
        y += 16;
        row += target.width;
      }
    }
  } while (edges_left > 0);
}
