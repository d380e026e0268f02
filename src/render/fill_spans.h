#pragma once
// The span writers of the three fills, shared by their edge walks and by the plans that
// draw a polygon band by band (fill_plan.cpp), so that both write the same pixels.

#include <cstdint>
#include <cstring>

#include "render/edge_walk.h"
#include "render/wrap32.h"

// Flat: every span a block of one colour.
struct FlatSpan {
  uint8_t colour;

  void operator()(uint8_t* row, int32_t xs, int32_t len, const EdgeSide<0>&,
                  const EdgeSide<0>&) const {
    // Most spans of a detailed object are a few pixels: a call costs more.
    if (len < 16) {
      for (int32_t i = 0; i < len; ++i) row[xs + i] = colour;
    } else {
      std::memset(row + xs, colour, len);
    }
  }
};

// Gouraud: the palette index interpolated across the span.
struct GouraudSpan {
  void operator()(uint8_t* row, int32_t xs, int32_t len, const EdgeSide<1>& start,
                  const EdgeSide<1>& finish) const {
    const int32_t dv = wrap32::wrap_sub(finish.w[0], start.w[0]) / len;
    int32_t v = start.w[0];
    uint8_t* pixel = row + xs;
    for (int32_t i = 0; i < len; ++i) {
      pixel[i] = static_cast<uint8_t>(v >> 16);
      v = wrap32::wrap_add(v, dv);
    }
  }
};

// The level of one Phong pixel for a normal with 16 fraction bits per component.
//
// Kept on purpose: the top level is the level count L itself, not L - 1, so a pixel
// facing the light straight on takes index (r + 1) * L, the first entry of the next ramp
// (index 0, black, for .GEO colour 15 and for the one ramp of .GEM objects).
inline int32_t phong_level(int32_t nx, int32_t ny, int32_t nz, int32_t levels) {
  using namespace wrap32;
  const int32_t d16 = wrap_sub(0, wrap_add(wrap_add(nx, ny), nz));
  if (d16 <= 0) return 0;
  const int32_t d = d16 >> 16;
  const int32_t x = nx >> 16, y = ny >> 16, z = nz >> 16;
  const int32_t s = wrap_add(wrap_add(wrap_mul(x, x), wrap_mul(y, y)), wrap_mul(z, z));
  const int32_t lit = wrap_mul(d, wrap_mul(levels, d));
  return s == 0 ? lit : wrap_div(lit, wrap_mul(3, s));
}

// Writes the `len` Phong pixels of ramp base `base` of a span whose normal (16 fraction
// bits per component) goes from `from` at its first pixel by steps of (to - from) / len,
// each pixel as phong_level gives it.
void phong_pixels(uint8_t* pixel, int32_t len, const int32_t* from, const int32_t* to, int32_t base,
                  int32_t levels);
// The same for any processor (the code phong_pixels runs where there is no AVX2).
void phong_pixels_portable(uint8_t* pixel, int32_t len, const int32_t* from, const int32_t* to,
                           int32_t base, int32_t levels);

// Phong: the normal interpolated across the span and every pixel lit on its own.
struct PhongSpan {
  int32_t base;  // the ramp's first index
  int32_t levels;

  void operator()(uint8_t* row, int32_t xs, int32_t len, const EdgeSide<3>& start,
                  const EdgeSide<3>& finish) const {
    uint8_t* pixel = row + xs;
    if (len >= 8) {
      phong_pixels(pixel, len, start.w, finish.w, base, levels);
      return;
    }
    // Most spans of a detailed object are a few pixels: a call costs more, and a span of
    // one pixel never steps.
    pixel[0] = static_cast<uint8_t>(base + phong_level(start.w[0], start.w[1], start.w[2], levels));
    if (len == 1) return;
    int32_t n[3], dn[3];
    for (int k = 0; k < 3; ++k) {
      dn[k] = wrap32::wrap_sub(finish.w[k], start.w[k]) / len;
      n[k] = wrap32::wrap_add(start.w[k], dn[k]);
    }
    for (int32_t i = 1; i < len; ++i) {
      pixel[i] = static_cast<uint8_t>(base + phong_level(n[0], n[1], n[2], levels));
      for (int k = 0; k < 3; ++k) n[k] = wrap32::wrap_add(n[k], dn[k]);
    }
  }
};

// The interpolants each fill reads from a vertex: objects rather than functions, so that
// the walks inline them.
struct NoAttr {
  int32_t operator()(const ClipVertex&, int) const { return 0; }
};
struct ValueAttr {
  int32_t operator()(const ClipVertex& v, int) const { return v.value; }
};
struct NormalAttr {
  int32_t operator()(const ClipVertex& v, int k) const {
    return k == 0 ? v.nx : k == 1 ? v.ny : v.nz;
  }
};
constexpr NoAttr no_attr;
constexpr ValueAttr value_attr;
constexpr NormalAttr normal_attr;
