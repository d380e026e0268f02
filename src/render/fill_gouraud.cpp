// The Gouraud fill: palette indices interpolated along the edges and across each span.

#include "render/fill.h"
#include "render/fill_spans.h"

void fill_gouraud(Bitmap& target, const ClipPolygon& polygon) {
  edge_walk<1>(target, polygon.vertices, polygon.count, value_attr, GouraudSpan{});
}

void fill_gouraud_rows(Bitmap& target, const ClipVertex* vertices, int32_t count, RowBand band) {
  edge_walk<1, true>(target, vertices, count, value_attr, GouraudSpan{}, band);
}
