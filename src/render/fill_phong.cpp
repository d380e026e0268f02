// The Phong fill: the vertex normals are interpolated and every pixel is lit on its own
// with the squared-cosine rule of the flat shading.

#include <cstring>

#include "render/fill.h"
#include "render/fill_spans.h"

namespace {

// Eight lanes of 32-bit integers, which wrap as unsigned ones; and their doubles.
using Lanes = uint32_t __attribute__((vector_size(32)));
using SignedLanes = int32_t __attribute__((vector_size(32)));
using DoubleLanes = double __attribute__((vector_size(64)));
using LaneBytes = uint8_t __attribute__((vector_size(32)));
using ByteLanes = uint8_t __attribute__((vector_size(8)));

// The span's pixels eight at a time, phong_level in every lane, the last eight written only
// as far as the span goes. Each division is made in double, which is exact for 32-bit
// operands: the quotient of two of them is never within half a unit of its last place from
// an integer it is not, so truncating it gives the integer quotient. A divisor of 0 (s is
// 0) gives the dividend, as division by 1 does; -1 gives the wrapped negation. Where the
// machine has wider vectors, the eight lanes take one register.
__attribute__((always_inline)) inline void light_span(uint8_t* pixel, int32_t len,
                                                      const int32_t* from, const int32_t* to,
                                                      int32_t base, int32_t levels) {
  using namespace wrap32;
  const double span = len;
  uint32_t n[3], dn[3];
  for (int k = 0; k < 3; ++k) {
    n[k] = static_cast<uint32_t>(from[k]);
    // A 32-bit difference over a length of at least 1: the quotient fits.
    dn[k] = static_cast<uint32_t>(static_cast<int32_t>(wrap_sub(to[k], from[k]) / span));
  }
  const Lanes step{0, 1, 2, 3, 4, 5, 6, 7}, zero{};
  const Lanes one = zero + 1u, level_count = zero + static_cast<uint32_t>(levels);
  const Lanes ramp = zero + static_cast<uint32_t>(base);
  Lanes nx = zero + n[0] + step * dn[0];
  Lanes ny = zero + n[1] + step * dn[1];
  Lanes nz = zero + n[2] + step * dn[2];
  for (int32_t i = 0; i < len; i += 8) {
    const SignedLanes d16 = reinterpret_cast<SignedLanes>(zero - (nx + ny + nz));
    const Lanes d = reinterpret_cast<Lanes>(d16 >> 16);
    const Lanes x = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(nx) >> 16);
    const Lanes y = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(ny) >> 16);
    const Lanes z = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(nz) >> 16);
    const Lanes s3 = (x * x + y * y + z * z) * 3u;
    const Lanes lit = d * (level_count * d);
    const Lanes by_one = reinterpret_cast<Lanes>(s3 == 0u);
    const Lanes negated = reinterpret_cast<Lanes>(s3 == ~0u);
    const Lanes divisor = (one & (by_one | negated)) | (s3 & ~(by_one | negated));
    const DoubleLanes q =
        __builtin_convertvector(reinterpret_cast<SignedLanes>(lit), DoubleLanes) /
        __builtin_convertvector(reinterpret_cast<SignedLanes>(divisor), DoubleLanes);
    const Lanes quotient = reinterpret_cast<Lanes>(__builtin_convertvector(q, SignedLanes));
    const Lanes level = ((zero - lit) & negated) | (quotient & ~negated);
    const Lanes lit_side = reinterpret_cast<Lanes>(d16 > 0);
    // The low byte of every lane (a conversion would take the lanes one by one).
    const LaneBytes index = reinterpret_cast<LaneBytes>(ramp + (level & lit_side));
    const ByteLanes bytes = __builtin_shufflevector(index, index, 0, 4, 8, 12, 16, 20, 24, 28);
    if (len - i >= 8) {
      std::memcpy(pixel + i, &bytes, sizeof bytes);
    } else {
      for (int32_t k = 0; k < len - i; ++k) pixel[i + k] = bytes[k];
    }
    nx += dn[0] * 8u;
    ny += dn[1] * 8u;
    nz += dn[2] * 8u;
  }
}

}  // namespace

void phong_pixels_portable(uint8_t* pixel, int32_t len, const int32_t* from, const int32_t* to,
                           int32_t base, int32_t levels) {
  light_span(pixel, len, from, to, base, levels);
}

namespace {

using LightSpan = void (*)(uint8_t*, int32_t, const int32_t*, const int32_t*, int32_t, int32_t);

// The same code for a processor with AVX2, chosen when the first span is lit (a choice made
// by the loader would run before the sanitizers' start in their builds).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void light_span_avx2(uint8_t* pixel, int32_t len,
                                                     const int32_t* from, const int32_t* to,
                                                     int32_t base, int32_t levels) {
  light_span(pixel, len, from, to, base, levels);
}

LightSpan pick_light_span() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? light_span_avx2 : phong_pixels_portable;
}
#else
LightSpan pick_light_span() {
  return phong_pixels_portable;
}
#endif

}  // namespace

void phong_pixels(uint8_t* pixel, int32_t len, const int32_t* from, const int32_t* to, int32_t base,
                  int32_t levels) {
  static const LightSpan light = pick_light_span();
  light(pixel, len, from, to, base, levels);
}

void fill_phong(Bitmap& target, int32_t levels, const ClipPolygon& polygon) {
  const PhongSpan span{wrap32::wrap_mul(polygon.vertices[0].value, levels), levels};
  edge_walk<3>(target, polygon.vertices, polygon.count, normal_attr, span);
}

void fill_phong_rows(Bitmap& target, int32_t levels, const ClipVertex* vertices, int32_t count,
                     RowBand band) {
  const PhongSpan span{wrap32::wrap_mul(vertices[0].value, levels), levels};
  edge_walk<3, true>(target, vertices, count, normal_attr, span, band);
}
