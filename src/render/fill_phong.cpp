// The Phong fill: the vertex normals are interpolated and every pixel is lit on its own
// with the squared-cosine rule of the flat shading.

#include "render/fill.h"
#include "render/fill_spans.h"

void fill_phong(Bitmap& target, int32_t levels, const ClipPolygon& polygon) {
  const PhongSpan span{wrap32::wrap_mul(polygon.vertices[0].value, levels), levels};
  edge_walk<3>(target, polygon.vertices, polygon.count, normal_attr, span);
}

void fill_phong_rows(Bitmap& target, int32_t levels, const ClipVertex* vertices, int32_t count,
                     RowBand band) {
  const PhongSpan span{wrap32::wrap_mul(vertices[0].value, levels), levels};
  edge_walk<3, true>(target, vertices, count, normal_attr, span, band);
}
