#include <gtest/gtest.h>

#include "scene_fixtures.h"

namespace {

TEST(TransformPoints, RoundsHalvesUpAndAddsTheTranslationUnscaled) {
  const struct {
    int32_t scale;
    std::array<int32_t, 3> translation, in, out;
  } cases[] = {
      {16384, {0, 0, 500}, {1, 2, 3}, {1, 2, 503}},
      {8192, {0, 0, 0}, {3, 0, 0}, {2, 0, 0}},    // 1.5 rounds up
      {8192, {0, 0, 0}, {-3, 0, 0}, {-1, 0, 0}},  // -1.5 rounds up
      {8192, {0, 0, 0}, {-5, 0, 0}, {-2, 0, 0}},
      {16384, {0, 0, 0}, {2000000000, 0, 2000000000}, {2000000000, 0, 2000000000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in[0]);
    Transform t{};
    t.fixed[0][0] = c.scale;
    t.fixed[1][1] = t.fixed[2][2] = FIXED_ONE;
    for (int i = 0; i < 3; ++i) t.fixed[3][i] = c.translation[i];
    t.fixed_valid = 1;
    Transform* saved = current_transform;
    current_transform = &t;
    int32_t out[1][3];
    const int32_t in[1][3] = {{c.in[0], c.in[1], c.in[2]}};
    transform_points(out, in, 1);
    current_transform = saved;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[0][i], c.out[i]);
  }
}

TEST(RotateNormals, TruncatesWithSixteenBitElements) {
  Transform t{};
  t.fixed[0][0] = 8192;
  t.fixed[1][1] = 16384;
  t.fixed[2][2] = 0x10000 - 16384;  // low 16 bits read as -16384
  t.fixed[3][2] = 500;              // no translation
  t.fixed_valid = 1;
  Transform* saved = current_transform;
  current_transform = &t;
  int16_t out[3][3];
  const int16_t in[3][3] = {{3, 0, 0}, {-3, 0, 0}, {0, 7, 1024}};
  rotate_normals(out, in, 3);
  current_transform = saved;
  EXPECT_EQ(out[0][0], 1);   // 1.5 truncated
  EXPECT_EQ(out[1][0], -2);  // -1.5 shifted down
  EXPECT_EQ(out[2][1], 7);
  EXPECT_EQ(out[2][2], -1024);
}

TEST(ProjectPoints, ProjectsFromTheNearPlaneOnAndClampsTheQuotient) {
  const int32_t in[4][3] = {
      {100, 50, 40}, {100, 50, 39}, {1000000000, -1000000000, 40}, {-1000000000, 1000000000, 40}};
  int32_t out[4][2] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  project_points(out, in, 2844, 2285, 2560, 1600, 40, 4);
  EXPECT_EQ(out[0][0], 2844 * 100 / 40 + 2560);
  EXPECT_EQ(out[0][1], 2285 * 50 / 40 + 1600);
  EXPECT_EQ(out[1][0], 7);  // nearer than the near plane: keeps its point
  EXPECT_EQ(out[2][0], INT32_MAX);
  EXPECT_EQ(out[2][1], INT32_MIN + 1600);
  EXPECT_EQ(out[3][0], INT32_MIN + 2560);
  EXPECT_EQ(out[3][1], INT32_MAX);
}

using FramePass = Scene;

TEST_F(FramePass, ViewportFigures) {
  EXPECT_EQ(context.view_width, 5120);
  EXPECT_EQ(context.view_centre_x, 2560);
  EXPECT_EQ(context.view_height, 3200);
  EXPECT_EQ(context.view_centre_y, 1600);
  EXPECT_EQ(context.focal_x, 2844);
  EXPECT_EQ(context.focal_y, 2285);
}

TEST_F(FramePass, ClipCodesAtTheBounds) {
  TestObject o;
  const struct {
    std::array<int32_t, 3> view;
    uint8_t code;
    std::array<int32_t, 2> earlier_point = {0, 0};  // the screen point of an earlier frame
  } cases[] = {
      {{2559, 0, 2844}, 0},           // screen x 5119
      {{2560, 0, 2844}, CLIP_RIGHT},  // 5120
      {{-2560, 0, 2844}, 0},          // 0
      {{-2561, 0, 2844}, CLIP_LEFT},
      {{0, 1599, 2285}, 0},  // screen y 3199
      {{0, 1600, 2285}, CLIP_BOTTOM},
      {{0, -1601, 2285}, CLIP_TOP},
      {{0, 0, 40}, 0},
      {{0, 0, 39}, CLIP_NEAR},  // never projected: its point stays (0, 0)
      {{0, 0, Z_FAR}, 0},
      {{0, 0, Z_FAR + 1}, CLIP_FAR},
      {{0, 0, 39}, CLIP_NEAR, {-9000, 90000}},  // not projected: the old point gives no x/y bits
  };
  for (const auto& c : cases) o.add_vertex(c.view[0], c.view[1], c.view[2]);
  ASSERT_EQ(render_attach(context, o.finish()), -1);  // no polygons: no draw list
  o.add_polygon({0}, 1);
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    o.screen[i] = {cases[i].earlier_point[0], cases[i].earlier_point[1]};
  }
  render_prepare(context);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(o.codes[i], cases[i].code) << i;
  EXPECT_EQ(o.screen[8][0], 0);
  EXPECT_EQ(o.screen[8][1], 0);
  EXPECT_EQ(o.screen[7][0], 2560);
}

TEST_F(FramePass, PolygonReachingBehindTheNearPlaneIsDrawnWhateverItsOldScreenPoint) {
  // Two corners left of the window and one that was left of it in the last frame and is now
  // behind the near plane: the part in front still crosses the middle of the screen.
  TestObject o;
  o.add_vertex(-20000, 0, 1000);
  o.add_vertex(-1000, -100, 1000);
  o.add_vertex(-1000, 100, 1000);
  o.add_polygon({0, 1, 2}, 7);
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  render_prepare(context);
  EXPECT_EQ(context.draw_count, 0);  // wholly left of the window
  EXPECT_EQ(o.codes[0], CLIP_LEFT);
  o.vertices[0] = {500, 0, 20};
  frame();
  ASSERT_EQ(context.draw_count, 1);
  EXPECT_EQ(o.codes[0], CLIP_NEAR);
  EXPECT_NE(target.at(160, 100), 0);
  EXPECT_NE(target.at(319, 100), 0);
  EXPECT_TRUE(target.guards_intact());
}

TEST_F(FramePass, ClockwiseTrianglesFaceAway) {
  TestObject o;
  o.add_vertex(0, 0, 1000);
  o.add_vertex(100, 0, 1000);
  o.add_vertex(100, 100, 1000);
  o.add_polygon({0, 1, 2}, 1);                  // clockwise on the screen: culled
  o.add_polygon({0, 2, 1}, 1);                  // drawn
  o.add_polygon({0, 1, 2}, 1, POLY_TWO_SIDED);  // never culled
  o.add_polygon({0, 1}, 1);                     // lines are never culled
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  render_prepare(context);
  EXPECT_EQ(entry_of(o.polygons[0]), nullptr);
  EXPECT_NE(entry_of(o.polygons[1]), nullptr);
  EXPECT_NE(entry_of(o.polygons[2]), nullptr);
  EXPECT_NE(entry_of(o.polygons[3]), nullptr);
}

TEST_F(FramePass, DetailPolygonsFollowTheirParent) {
  TestObject o;
  o.add_vertex(0, 0, 1000);
  o.add_vertex(0, 100, 1001);
  o.add_vertex(100, 0, 1001);
  o.add_vertex(-5000, 0, 100);  // far to the left of the window
  o.add_vertex(-5000, 10, 100);
  o.add_vertex(-4990, 0, 100);
  o.add_polygon({0, 1, 2}, 1);  // mean 1000.67
  o.add_polygon({0, 1, 2}, 2, POLY_DETAIL);
  o.add_polygon({0, 1, 2}, 3, POLY_DETAIL);
  o.add_polygon({3, 4, 5}, 1);               // rejected
  o.add_polygon({0, 1, 2}, 2, POLY_DETAIL);  // inside, but goes with its parent
  o.add_polygon({0, 2, 1}, 1);               // facing away
  o.add_polygon({0, 1, 2}, 2, POLY_DETAIL);
  o.add_polygon({}, 1, POLY_TWO_SIDED);  // no vertices: always rejected
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  render_prepare(context);
  ASSERT_EQ(context.draw_count, 3);
  EXPECT_EQ(entry_of(o.polygons[0])->depth, 1000);
  EXPECT_EQ(entry_of(o.polygons[1])->depth, 999);
  EXPECT_EQ(entry_of(o.polygons[2])->depth, 998);
}

TEST_F(FramePass, ClockwiseDetailAfterAVisibleParentIsPainted) {
  // The notch triangle that splitting leaves at a reflex corner turns clockwise: culled as
  // an ordinary polygon, painted as a detail polygon.
  TestObject o;
  o.add_vertex(0, 0, 1000);
  o.add_vertex(0, 100, 1000);
  o.add_vertex(100, 0, 1000);
  o.add_polygon({0, 1, 2}, 1);               // the parent, counter-clockwise
  o.add_polygon({0, 2, 1}, 2, POLY_DETAIL);  // clockwise detail: entered
  o.add_polygon({0, 2, 1}, 3);               // clockwise ordinary: culled
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  render_prepare(context);
  EXPECT_NE(entry_of(o.polygons[1]), nullptr);
  EXPECT_EQ(entry_of(o.polygons[2]), nullptr);
}

TEST_F(FramePass, DetailDepthCountsFromTheRoundedMean) {
  // The mean 8388608.67 truncates to 8388608 but rounds to 8388609.0f, so the detail gets
  // 8388609 - 1: the same depth as its parent. The tie puts it first, so it is drawn last.
  TestObject o;
  o.add_vertex(0, 0, 8388608);
  o.add_vertex(0, 10000, 8388609);
  o.add_vertex(10000, 0, 8388609);
  o.add_polygon({0, 1, 2}, 1);
  o.add_polygon({0, 1, 2}, 2, POLY_DETAIL);
  ASSERT_EQ(render_attach(context, o.finish()), 0);
  render_prepare(context);
  ASSERT_EQ(context.draw_count, 2);
  EXPECT_EQ(context.draw_list[0].depth, 8388608);
  EXPECT_EQ(context.draw_list[1].depth, 8388608);
  EXPECT_EQ(context.draw_list[0].polygon, &o.polygons[1]);
}

TEST_F(FramePass, ShadesBecomePaletteIndices) {
  const std::array<int16_t, 3> level9 = {0, -1024, -600};  // level 9 of 15, 76 of 127
  const std::array<int16_t, 3> full = {-591, -591, -591};
  const struct {
    const char* what;
    ShadePalette* palette;
    int16_t colour;
    uint16_t flags;
    std::array<int16_t, 3> normal;
    uint8_t shade;
  } cases[] = {
      {"L16 colour 3", &context.palette_ramps16, 3, 0, level9, 57},
      {"L16 colour 0", &context.palette_ramps16, 0, 0, level9, 0},
      {"L16 half bright", &context.palette_ramps16, 3, POLY_HALF_BRIGHT, level9, 52},
      {"L16 fixed colour", &context.palette_ramps16, 3, POLY_FIXED_COLOUR | POLY_TWO_SIDED, level9,
       3},
      {"L128 colour 1", &context.palette_ramp128, 1, 0, full, 255},
      {"L128 colour 2", &context.palette_ramp128, 2, 0, full, 127},
      {"L16 Phong", &context.palette_ramps16, 5, POLY_PHONG, full, 5},
      {"L16 Gouraud", &context.palette_ramps16, 3, POLY_GOURAUD, level9, 57},
      {"no palette", nullptr, 3, 0, full, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestObject o;
    o.add_vertex(0, 0, 1000, c.normal);
    o.add_vertex(0, 100, 1000, c.normal);
    o.add_vertex(100, 0, 1000, c.normal);
    o.add_polygon({0, 1, 2}, c.colour, c.flags, c.normal);
    ASSERT_EQ(render_attach(context, o.finish()), 0);
    context.palette_active = 0;
    if (c.palette) select(*c.palette);
    render_prepare(context);
    ASSERT_EQ(context.draw_count, 1);
    EXPECT_EQ(o.polygons[0].shades[0], c.shade);
    render_detach(context, o.object);
  }
}

TEST_F(FramePass, ObjectTransformTurnsNormalsButTheCameraDoesNot) {
  TestObject o;
  o.add_vertex(0, 0, 0, {0, 0, 1024});
  o.add_vertex(0, 100, 0, {0, 0, 1024});
  o.add_vertex(100, 0, 0, {0, 0, 1024});
  o.add_polygon({0, 2, 1}, 3);  // faces away from the light until the object turns over
  Object3D& obj = o.finish(POLY_GOURAUD);
  Transform* saved = current_transform;
  current_transform = &obj.transform;
  transform_translate(0, 0, 1000);
  transform_rotate(180.0f, 'x');
  current_transform = saved;
  ASSERT_EQ(render_attach(context, obj), 0);
  select(context.palette_ramps16);
  transform_rotate(180.0f, 'z');  // the camera: moves the picture, not the light
  render_prepare(context);
  EXPECT_LT(o.rotated[0][2], -1000);
  ASSERT_EQ(context.draw_count, 1);
  EXPECT_GE(o.polygons[0].shades[0], 48 + 4);  // about 5 of 15 in ramp 3
  EXPECT_LE(o.polygons[0].shades[0], 48 + 5);
  EXPECT_EQ(obj.transform.fixed_valid, 1);
}

}  // namespace
