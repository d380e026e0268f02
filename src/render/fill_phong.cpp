// The Phong fill: the vertex normals are interpolated and every pixel is lit on its own
// with the squared-cosine rule of the flat shading.

#include "render/edge_walk.h"
#include "render/fill.h"

namespace {

// The level of one pixel for a normal with 16 fraction bits per component.
//
// Kept on purpose: the top level is the level count L itself, not L - 1, so a pixel
// facing the light straight on takes index (r + 1) * L, the first entry of the next ramp
// (index 0, black, for .GEO colour 15 and for the one ramp of .GEM objects).
int32_t phong_level(int32_t nx, int32_t ny, int32_t nz, int32_t levels) {
  using namespace wrap32;
  const int32_t d16 = wrap_sub(0, wrap_add(wrap_add(nx, ny), nz));
  if (d16 <= 0) return 0;
  const int32_t d = d16 >> 16;
  const int32_t x = nx >> 16, y = ny >> 16, z = nz >> 16;
  const int32_t s = wrap_add(wrap_add(wrap_mul(x, x), wrap_mul(y, y)), wrap_mul(z, z));
  const int32_t lit = wrap_mul(d, wrap_mul(levels, d));
  return s == 0 ? lit : wrap_div(lit, wrap_mul(3, s));
}

template <bool Banded>
void phong(Bitmap& target, int32_t levels, const ClipVertex* vertices, int32_t count,
           RowBand band) {
  const int32_t base = wrap32::wrap_mul(vertices[0].value, levels);
  auto normal = [](const ClipVertex& v, int k) { return k == 0 ? v.nx : k == 1 ? v.ny : v.nz; };
  edge_walk<3, Banded>(
      target, vertices, count, normal,
      [base, levels](uint8_t* row, int32_t xs, int32_t len, const EdgeChain<3>& start,
                     const EdgeChain<3>& finish) {
        int32_t n[3], dn[3];
        for (int k = 0; k < 3; ++k) {
          n[k] = start.w[k];
          dn[k] = wrap32::wrap_sub(finish.w[k], start.w[k]) / len;
        }
        uint8_t* pixel = row + xs;
        for (int32_t i = 0; i < len; ++i) {
          pixel[i] = static_cast<uint8_t>(base + phong_level(n[0], n[1], n[2], levels));
          for (int k = 0; k < 3; ++k) n[k] = wrap32::wrap_add(n[k], dn[k]);
        }
      },
      band);
}

}  // namespace

void fill_phong(Bitmap& target, int32_t levels, const ClipPolygon& polygon) {
  phong<false>(target, levels, polygon.vertices, polygon.count, {});
}

void fill_phong_rows(Bitmap& target, int32_t levels, const ClipVertex* vertices, int32_t count,
                     RowBand band) {
  phong<true>(target, levels, vertices, count, band);
}
