// The flat fill: every span a block of one colour.

#include <cstring>

#include "render/edge_walk.h"
#include "render/fill.h"

namespace {

template <bool Banded>
void flat(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band) {
  const uint8_t colour = static_cast<uint8_t>(vertices[0].value);
  auto no_attr = [](const ClipVertex&, int) { return 0; };
  edge_walk<0, Banded>(
      target, vertices, count, no_attr,
      [colour](uint8_t* row, int32_t xs, int32_t len, const EdgeChain<0>&, const EdgeChain<0>&) {
        // Most spans of a detailed object are a few pixels: a call costs more.
        if (len < 16) {
          for (int32_t i = 0; i < len; ++i) row[xs + i] = colour;
        } else {
          std::memset(row + xs, colour, len);
        }
      },
      band);
}

}  // namespace

void fill_flat(Bitmap& target, const ClipPolygon& polygon) {
  flat<false>(target, polygon.vertices, polygon.count, {});
}

void fill_flat_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band) {
  flat<true>(target, vertices, count, band);
}
