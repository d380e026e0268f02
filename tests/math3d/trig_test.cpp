/*
 * Pins down how degrees become an entry of a 2048-step circle and what the sine and cosine tables
 * hold once trig_tables_init has filled them, in float and in fixed point with 16384 as one.
 */
#include "math3d/trig.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(AngleIndex, TellingValues) {
  struct Case {
    float degrees;
    int32_t index;
  };
  // Whole table steps land one entry toward zero: the constant is just below 1/360.
  const Case cases[] = {
      {0.0f, 0},      {0.5f, 2},      {1.0f, 5},      {45.0f, 255},    {90.0f, 511},
      {180.0f, 1023}, {270.0f, 1535}, {360.0f, 2047}, {720.0f, 2047},  {-90.0f, 1537},
      {-0.1f, 0},     {-360.0f, 1},   {359.9f, 2047}, {3600.0f, 2047},
  };
  // -90 becomes -511 and wraps to 2048 - 511 = 1537.
  for (const Case& c : cases) EXPECT_EQ(angle_index(c.degrees), c.index) << c.degrees;
}

TEST(AngleIndex, DefinedForAnyFloat) {
  const float odd[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()};
  // Casting such values straight to int32_t is undefined in C++, so only the range of the result
  // is checked.
  for (float a : odd) {
    const int32_t i = angle_index(a);
    EXPECT_GE(i, 0);
    EXPECT_LT(i, TRIG_STEPS);
  }
}

TEST(TrigTables, TellingEntries) {
  trig_tables_init();
  struct Case {
    int i;
    float sin, cos;
    int32_t sin_fixed, cos_fixed;
  };
  // Fixed entries are the value times 16384 with the fraction dropped: 0.9999953 gives 16383.92,
  // kept as 16383.
  const Case cases[] = {
      {0, 0.0f, 1.0f, 0, 16384},
      {1, 0.0030679568f, 0.9999953f, 50, 16383},
      {256, 0.70710677f, 0.70710677f, 11585, 11585},
      {511, 0.9999953f, 0.0030679132f, 16383, 50},
      {512, 1.0f, -4.371139e-8f, 16384, 0},
      // The fixed cosine comes from the full-precision value: -16383, not -16384.
      {1024, -8.742278e-8f, -1.0f, 0, -16383},
      {1536, -1.0f, 1.3113417e-7f, -16384, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_FLOAT_EQ(sin_table[c.i], c.sin);
    EXPECT_FLOAT_EQ(cos_table[c.i], c.cos);
    EXPECT_EQ(sin_table_fixed[c.i], c.sin_fixed);
    EXPECT_EQ(cos_table_fixed[c.i], c.cos_fixed);
  }
}

}  // namespace
