// Colour matching in CIELAB (D65 white), against the brightest level of every GEO ramp as
// the display shows it: 6-bit components widened to 8 bits the way the display widens them.

#include "import/colour_match.h"

#include <cmath>

#include "render/shade_palette.h"

namespace {

struct Lab {
  float l, a, b;
};

float lab_curve(float t) {
  constexpr float EPSILON = 216.0f / 24389.0f;
  constexpr float KAPPA = 24389.0f / 27.0f;
  return t > EPSILON ? std::cbrt(t) : (KAPPA * t + 16.0f) / 116.0f;
}

Lab to_lab(LinearRgb c) {
  // sRGB primaries to XYZ, divided by the D65 white point.
  const float x = (0.4124f * c.r + 0.3576f * c.g + 0.1805f * c.b) / 0.95047f;
  const float y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  const float z = (0.0193f * c.r + 0.1192f * c.g + 0.9505f * c.b) / 1.08883f;
  const float fx = lab_curve(x), fy = lab_curve(y), fz = lab_curve(z);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

struct GeoLabs {
  Lab colour[16];
  GeoLabs() {
    ShadePalette ramps;
    shade_palette_build_ramps16(ramps);
    for (int c = 1; c < 16; ++c) {
      const uint8_t* entry = ramps.rgb + (c * ramps.levels + ramps.levels - 1) * 3;
      float linear[3];
      for (int k = 0; k < 3; ++k) {
        const int wide = (entry[k] << 2) | (entry[k] >> 4);
        linear[k] = srgb_to_linear(static_cast<float>(wide) / 255.0f);
      }
      colour[c] = to_lab({linear[0], linear[1], linear[2]});
    }
  }
};

const GeoLabs& geo_labs() {
  static const GeoLabs labs;
  return labs;
}

}  // namespace

float srgb_to_linear(float value) {
  if (!(value > 0.0f)) return 0.0f;  // also for a value that is not a number
  if (value >= 1.0f) return 1.0f;
  return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

int nearest_geo_colour(LinearRgb colour) {
  const Lab target = to_lab(colour);
  const GeoLabs& labs = geo_labs();
  int best = 1;
  float best_distance = INFINITY;
  for (int c = 1; c < 16; ++c) {
    const Lab& q = labs.colour[c];
    const float dl = target.l - q.l, da = target.a - q.a, db = target.b - q.b;
    const float d = dl * dl + da * da + db * db;
    if (d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}
