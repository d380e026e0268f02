/*
 * Draws small scenes through the whole renderer and checks the pixels that come out: empty lists,
 * one- and two-vertex polygons, the shading modes, and polygons cut by the near plane and the
 * screen edges. Objects are built in view space, finished, attached and drawn, and each loop
 * detaches its object before that object goes out of scope.
 */
#include <gtest/gtest.h>

#include "scene_fixtures.h"

namespace {

using Draw = Scene;

// A triangle of the given flags over the middle of the screen, facing the camera.
Object3D& triangle(TestObject& o, int16_t colour, uint16_t flags, int32_t z = 1000) {
  // This vertex order is counter-clockwise on the screen, so the triangle is not culled. The
  // shading bits go to finish() and the other flags to the polygon itself.
  o.add_vertex(-300, -300, z, {-591, -591, -591});
  o.add_vertex(-300, 300, z, {-591, -591, -591});
  o.add_vertex(300, -300, z, {-591, -591, -591});
  o.add_polygon({0, 1, 2}, colour, flags & ~POLY_SHADING_MASK, {-591, -591, -591});
  return o.finish(flags & POLY_SHADING_MASK);
}

TEST_F(Draw, EmptyListDrawsNothing) {
  std::fill(target.storage.begin() + GuardedBitmap::GUARD,
            target.storage.end() - GuardedBitmap::GUARD, uint8_t{9});
  render_draw(context);
  EXPECT_EQ(target.count(9), 320 * 200);
}

TEST_F(Draw, OneVertexPolygonIsOnePixelWhenInside) {
  TestObject o;
  o.add_vertex(0, 0, 1000);
  o.add_vertex(0, 0, 30);  // behind the near plane
  o.add_polygon({0}, 1);
  o.add_polygon({1}, 1);
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  select(context.palette_ramps16);
  frame();
  EXPECT_EQ(target.count(0), 320 * 200 - 1);
  EXPECT_EQ(target.at(160, 100), 16 + 8);  // L >> 1 in ramp 1
}

TEST_F(Draw, FillFollowsTheShadingModeExceptForColourZero) {
  // Ramp 3 starts at index 48 and its brightest flat level is 15, hence 63. Outline only leaves
  // the centre at the background value 0xEE.
  const struct {
    const char* what;
    int16_t colour;
    uint16_t flags;
    int centre, colours;
  } cases[] = {
      {"flat", 3, 0, 48 + 15, 2},
      {"gouraud", 3, POLY_GOURAUD, 48 + 15, 2},
      {"phong", 3, POLY_PHONG, 64, 2},  // facing the light: the first index past the ramp
      {"gouraud colour 0", 0, POLY_GOURAUD, 0, 2},
      {"outline only", 3, POLY_OUTLINE | POLY_OUTLINE_PAIR | POLY_NO_FILL, 0xEE, 2},
      {"outlined", 3, POLY_OUTLINE | POLY_OUTLINE_PAIR, 48 + 15, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestObject o;
    ASSERT_EQ(render_attach(context, triangle(o, c.colour, c.flags)), 0);
    select(context.palette_ramps16);
    // Prepare and draw are called separately so that the background can be set to 0xEE in between;
    // index 0 is then a drawn value and not an untouched pixel.
    render_prepare(context);
    std::fill(target.storage.begin() + GuardedBitmap::GUARD,
              target.storage.end() - GuardedBitmap::GUARD, uint8_t{0xEE});
    render_draw(context);
    // With focal lengths 2844 and 2285 the corners land near (107, 57), (107, 143) and (213, 57).
    // The long side passes through about (160, 100), so (150, 90) is safely inside.
    EXPECT_EQ(target.at(150, 90), c.centre);
    int colours = 0;
    for (int v = 0; v < 256; ++v) colours += target.count(static_cast<uint8_t>(v)) > 0;
    EXPECT_EQ(colours, c.colours);  // the background, the fill, the outline in index 0
    render_detach(context, o.object);
  }
}

TEST_F(Draw, TwoVertexPolygonAcrossTheNearPlaneDrawsItsVisibleSegment) {
  TestObject o;
  // Depth 20 is in front of the near plane at 40, so the segment is cut where x is about -89. That
  // point projects left of the window, while the other end lands near column 204.
  o.add_vertex(-100, 0, 20);
  o.add_vertex(100, 0, 400);
  o.add_polygon({0, 1}, 2);
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  select(context.palette_ramps16);
  frame();
  EXPECT_GT(target.count(32 + 8), 0);
  EXPECT_EQ(target.count(32 + 8) + target.count(0), 320 * 200);
  EXPECT_TRUE(target.guards_intact());
}

TEST_F(Draw, PolygonsAcrossTheNearPlaneAndEveryEdgeStayInTheTarget) {
  for (uint16_t shading : {uint16_t{0}, POLY_GOURAUD, POLY_PHONG}) {
    SCOPED_TRACE(shading);
    TestObject o;
    // A nine-sided fan reaching behind the camera and far past all four screen edges.
    const int32_t points[9][3] = {{-90000, -50000, 10},  {0, -70000, 200},    {90000, -50000, 500},
                                  {120000, 0, 900},      {90000, 50000, 500}, {0, 70000, 200},
                                  {-90000, 50000, -300}, {-120000, 0, -900},  {-100000, -30000, 0}};
    for (const auto& p : points) o.add_vertex(p[0], p[1], p[2], {-300, -600, -700});
    // The same corners in both orders; two-sided polygons are not culled, so both windings go
    // through clipping.
    o.add_polygon({8, 7, 6, 5, 4, 3, 2, 1, 0}, 4, POLY_TWO_SIDED);
    o.add_polygon({0, 1, 2, 3, 4, 5, 6, 7, 8}, 5, POLY_TWO_SIDED);
    ASSERT_EQ(render_attach(context, o.finish(shading)), 0);
    select(context.palette_ramps16);
    frame();
    EXPECT_TRUE(target.guards_intact());
    EXPECT_LT(target.count(0), 320 * 200);
    render_detach(context, o.object);
  }
}

}  // namespace
