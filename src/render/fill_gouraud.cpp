// The Gouraud fill: palette indices interpolated along the edges and across each span.

#include "render/edge_walk.h"
#include "render/fill.h"

namespace {

// Both entry points share this body: edge_walk steps the palette index down the two edges, and the
// lambda steps it across each span.
template <bool Banded>
void gouraud(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band) {
  auto value = [](const ClipVertex& v, int) { return v.value; };
  edge_walk<1, Banded>(
      target, vertices, count, value,
      [](uint8_t* row, int32_t xs, int32_t len, const EdgeChain<1>& start,
         const EdgeChain<1>& finish) {
        // edge_walk passes only spans with len >= 1, so this never divides by zero. The last pixel
        // stays one step short of the finish value: 10 to 20 over 5 pixels gives 10, 12, 14, 16,
        // 18.
        const int32_t dv = wrap32::wrap_sub(finish.w[0], start.w[0]) / len;
        int32_t v = start.w[0];
        uint8_t* pixel = row + xs;
        for (int32_t i = 0; i < len; ++i) {
          // Drops the fraction without rounding and keeps the low byte, so an index of 256 would
          // wrap to 0.
          pixel[i] = static_cast<uint8_t>(v >> 16);
          v = wrap32::wrap_add(v, dv);
        }
      },
      band);
}

}  // namespace

void fill_gouraud(Bitmap& target, const ClipPolygon& polygon) {
  gouraud<false>(target, polygon.vertices, polygon.count, {});
}

void fill_gouraud_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band) {
  gouraud<true>(target, vertices, count, band);
}
