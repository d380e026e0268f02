/*
 * Checks shade_level against a table in which normals side-on to or facing away from the light, a
 * zero normal and a top of 0 all give 0.
 */
#include <gtest/gtest.h>

#include "render/render_internal.h"

namespace {

// For (0, 0, -1024) the cosine is 591 / 1024, about 0.577; its square, 0.333, times 15 gives 5.
TEST(ShadeLevel, SquaredCosineOfTheLightDirection) {
  const struct {
    int nx, ny, nz, top, level;
  } cases[] = {
      {-591, -591, -591, 15, 15},   {0, 0, 1024, 15, 0},     {0, 0, -1024, 15, 5},
      {0, -1024, -600, 15, 9},      {0, -724, -724, 15, 10}, {0, 0, 0, 15, 0},
      {-591, -591, -591, 127, 127}, {1024, -1024, 0, 15, 0}, {0, 0, -1024, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shade_level(c.nx, c.ny, c.nz, c.top), c.level) << c.nx << "," << c.ny << "," << c.nz;
  }
}

}  // namespace
