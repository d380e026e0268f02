/*
 * Checks that shading flags set or cleared on an object reach its own shading field and the flags
 * of each polygon in use, leaving unrelated bits alone. A mode change is two calls in a fixed
 * order, clear and then set.
 */
#include "model/shading.h"

#include <gtest/gtest.h>

#include "object_builder.h"

namespace {

// What choosing a mode from the rendering menu does.
void select_mode(Object3D& object, ShadingMode mode) {
  // The argument is the mask of bits to keep. Clearing comes first, or Gouraud (1) set over Phong
  // (2) would leave 3.
  object_clear_flags(object, static_cast<uint16_t>(~POLY_SHADING_MASK));
  object_set_flags(object, static_cast<uint16_t>(mode));
}

class ShadingTest : public LeakCheck {
 protected:
  void TearDown() override {
    object_free(&object);
    LeakCheck::TearDown();
  }
  Object3D object{};
};

TEST_F(ShadingTest, ModesChangeOnlyTheTwoShadingBits) {
  build_object(object, 3, {{0, 1, 2}, {2, 1, 0}});
  object.polygons[0].flags = 0x00B0;  // a detail polygon with outline bits
  object.polygons[1].flags = POLY_FIXED_COLOUR | POLY_TWO_SIDED;
  object.shading = 0x0100;
  struct Step {
    ShadingMode mode;
    uint16_t first, second, shading;
  };
  // From Phong to Gouraud the first polygon goes 0x00B2 & 0xFFFC = 0x00B0, then | 1 = 0x00B1.
  const Step steps[] = {
      {SHADING_PHONG, 0x00B2, 0x0602, 0x0102},   {SHADING_GOURAUD, 0x00B1, 0x0601, 0x0101},
      {SHADING_PHONG, 0x00B2, 0x0602, 0x0102},   {SHADING_LAMBERT, 0x00B0, 0x0600, 0x0100},
      {SHADING_LAMBERT, 0x00B0, 0x0600, 0x0100},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mode);
    select_mode(object, s.mode);
    EXPECT_EQ(object.polygons[0].flags, s.first);
    EXPECT_EQ(object.polygons[1].flags, s.second);
    EXPECT_EQ(object.shading, s.shading);
  }
}

TEST_F(ShadingTest, ObjectWithoutPolygonsOnlyChangesItsShading) {
  object_reset(object);
  object_set_flags(object, POLY_GOURAUD);
  EXPECT_EQ(object.shading, POLY_GOURAUD);
  object_clear_flags(object, 0xFFFC);
  EXPECT_EQ(object.shading, 0);
}

TEST_F(ShadingTest, OnlyPolygonsInUseAreTouched) {
  build_object(object, 3, {{0, 1, 2}, {2, 1, 0}});
  // The second polygon stays in the array but no longer counts as in use, so its flags must remain
  // 0.
  object.polygon_count = 1;
  object_set_flags(object, POLY_PHONG);
  EXPECT_EQ(object.polygons[0].flags, POLY_PHONG);
  EXPECT_EQ(object.polygons[1].flags, 0);
}

}  // namespace
