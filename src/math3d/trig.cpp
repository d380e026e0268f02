// Sine and cosine tables, built once at start-up.
#include "math3d/trig.h"

#include <cmath>

#include "math3d/fixed.h"

float sin_table[TRIG_STEPS];
float cos_table[TRIG_STEPS];
int32_t sin_table_fixed[TRIG_STEPS];
int32_t cos_table_fixed[TRIG_STEPS];

namespace {
// The angle step is the single-precision number nearest to 2 pi / 2048, widened to double.
constexpr double TRIG_STEP = 0.003067961661145091;
// The double just below 1/360. Written out rather than as 1.0 / 360.0 on purpose: every
// angle that is a whole number of table steps lands one entry short of it (90 degrees is
// entry 511, 360 degrees is entry 2047), and the whole system's pictures depend on that.
constexpr double DEGREES_TO_TURNS = 0.0027777777777777775;
}  // namespace

void trig_tables_init() {
  for (int i = 0; i < TRIG_STEPS; ++i) {
    const double a = i * TRIG_STEP;  // exact: 11 bits times 24 bits
    const double c = std::cos(a);
    sin_table[i] = static_cast<float>(std::sin(a));
    cos_table[i] = static_cast<float>(c);
    sin_table_fixed[i] = trunc_to_i32(static_cast<double>(sin_table[i]) * 16384.0);
    // The fixed cosine comes from the full-precision value, not from the float table, so
    // entry 1024 is -16383 while the fixed sine of entry 1536 is -16384.
    cos_table_fixed[i] = trunc_to_i32(c * 16384.0);
  }
}

int32_t angle_index(float angle) {
  const double turns = static_cast<double>(angle) * 2048.0 * DEGREES_TO_TURNS;
  return trunc_to_i32(turns) & (TRIG_STEPS - 1);
}
