// Colour matching in CIELAB (D65 white), against the brightest level of every GEO ramp as
// the display shows it: 6-bit components widened to 8 bits the way the display widens them.

#include "import/colour_match.h"

#include <cmath>
#include <cstring>

#include "platform/pixel_convert.h"
#include "render/shade_palette.h"

namespace {

// The sRGB curve, and a table of it that srgb_to_linear reads between: colour matching needs
// no more than its four decimals, at a fraction of the cost of the power (a model with a
// colour per vertex asks for three per corner).
float srgb_curve(float value) {
  return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

constexpr int SRGB_STEPS = 1024;

struct SrgbTable {
  float linear[SRGB_STEPS + 1];
  SrgbTable() {
    for (int i = 0; i <= SRGB_STEPS; ++i)
      linear[i] = srgb_curve(static_cast<float>(i) / SRGB_STEPS);
  }
};

struct Lab {
  float l, a, b;
};

// The cube root of t > 0 from a guess made of its exponent bits and two Newton steps: within
// 1e-5 of it, far closer than the colours are told apart, and several times quicker than
// cbrt on the many faces of a model coloured per vertex.
float cube_root(float t) {
  uint32_t bits;
  std::memcpy(&bits, &t, sizeof bits);
  bits = bits / 3 + 709921077u;
  float y;
  std::memcpy(&y, &bits, sizeof y);
  y -= (y * y * y - t) / (3.0f * y * y);
  y -= (y * y * y - t) / (3.0f * y * y);
  return y;
}

float lab_curve(float t) {
  constexpr float EPSILON = 216.0f / 24389.0f;
  constexpr float KAPPA = 24389.0f / 27.0f;
  return t > EPSILON ? cube_root(t) : (KAPPA * t + 16.0f) / 116.0f;
}

Lab to_lab(LinearRgb c) {
  // sRGB primaries to XYZ, divided by the D65 white point.
  const float x = (0.4124f * c.r + 0.3576f * c.g + 0.1805f * c.b) / 0.95047f;
  const float y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  const float z = (0.0193f * c.r + 0.1192f * c.g + 0.9505f * c.b) / 1.08883f;
  const float fx = lab_curve(x), fy = lab_curve(y), fz = lab_curve(z);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

// The Lab colours of GEO colours 0..15 (0 is never chosen), one array per component so that
// the distances to all of them are worked out side by side.
struct GeoLabs {
  float l[16], a[16], b[16];
  GeoLabs() {
    ShadePalette ramps;
    shade_palette_build_ramps16(ramps);
    for (int c = 0; c < 16; ++c) {
      const uint8_t* entry = ramps.rgb + (c * ramps.levels + ramps.levels - 1) * 3;
      float linear[3];
      for (int k = 0; k < 3; ++k) {
        linear[k] = srgb_curve(static_cast<float>(pixel_expand6(entry[k])) / 255.0f);
      }
      const Lab lab = to_lab({linear[0], linear[1], linear[2]});
      l[c] = lab.l;
      a[c] = lab.a;
      b[c] = lab.b;
    }
  }
};

const GeoLabs& geo_labs() {
  static const GeoLabs labs;
  return labs;
}

}  // namespace

float srgb_to_linear(float value) {
  static const SrgbTable table;
  if (!(value > 0.0f)) return 0.0f;  // also for a value that is not a number
  if (value >= 1.0f) return 1.0f;
  const float at = value * SRGB_STEPS;
  const int i = static_cast<int>(at);
  return table.linear[i] + (table.linear[i + 1] - table.linear[i]) * (at - static_cast<float>(i));
}

int nearest_geo_colour(LinearRgb colour) {
  const Lab target = to_lab(colour);
  const GeoLabs& labs = geo_labs();
  float distance[16];
  for (int c = 0; c < 16; ++c) {
    const float dl = target.l - labs.l[c], da = target.a - labs.a[c], db = target.b - labs.b[c];
    distance[c] = dl * dl + da * da + db * db;
  }
  // The nearest so far is kept in registers: reading it back through its index would make
  // every step wait for the one before.
  int best = 1;
  float nearest = distance[1];
  for (int c = 2; c < 16; ++c) {
    const bool nearer = distance[c] < nearest;
    best = nearer ? c : best;
    nearest = nearer ? distance[c] : nearest;
  }
  return best;
}
