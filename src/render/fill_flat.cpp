// The flat fill: every span a block of one colour.

#include "render/fill.h"
#include "render/fill_spans.h"

void fill_flat(Bitmap& target, const ClipPolygon& polygon) {
  const FlatSpan span{static_cast<uint8_t>(polygon.vertices[0].value)};
  edge_walk<0>(target, polygon.vertices, polygon.count, no_attr, span);
}

void fill_flat_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band) {
  const FlatSpan span{static_cast<uint8_t>(vertices[0].value)};
  edge_walk<0, true>(target, vertices, count, no_attr, span, band);
}
