/*
 * Checks that a scene context reserves draw list room as objects come and goes back to its earlier
 * state when an attach fails, and that palettes, clearing and whole frames behave as expected.
 * Attaching adds an object's polygon capacity to the draw list and stores the object's address;
 * detaching takes both back. An object must therefore be detached before it is destroyed. Palettes
 * are read back from the headless platform, pixels from a target with guard bytes around it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/geo_loader.h"
#include "model/loader.h"
#include "model/shading.h"
#include "object_files.h"
#include "platform/headless/headless.h"
#include "platform/mem.h"
#include "scene_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using Context = Scene;

// Everything but the capacity stays zero: attaching sizes the draw list from the capacity, so
// these tests need no vertices or polygons.
Object3D object_with_capacity(int32_t polygons) {
  Object3D o{};
  o.polygon_capacity = polygons;
  return o;
}

TEST_F(Context, AttachGrowsAndDetachShrinksTheDrawList) {
  Object3D a = object_with_capacity(500), b = object_with_capacity(20);
  ASSERT_EQ(render_attach(context, a), 0);
  EXPECT_EQ(context.draw_capacity, 500);
  EXPECT_EQ(context.object_count, 1);
  EXPECT_EQ(a.scene, &context);
  EXPECT_NE(context.draw_list, nullptr);
  ASSERT_EQ(render_attach(context, b), 0);
  EXPECT_EQ(context.draw_capacity, 520);
  EXPECT_EQ(render_detach(context, a), 0);
  EXPECT_EQ(context.object_count, 1);
  // The remaining object moves down to index 0, so the array has no gap after a detach.
  EXPECT_EQ(context.objects[0], &b);
  EXPECT_EQ(context.draw_capacity, 20);
  EXPECT_EQ(render_detach(context, a), 0);  // not attached: nothing happens
  EXPECT_EQ(context.draw_capacity, 20);
  EXPECT_EQ(render_detach(context, b), 0);
  EXPECT_EQ(context.draw_capacity, 0);
  EXPECT_EQ(context.draw_list, nullptr);
  EXPECT_EQ(context.object_count, 0);
}

TEST_F(Context, AttachFailuresLeaveTheContextAsItWas) {
  Object3D empty = object_with_capacity(0);
  EXPECT_EQ(render_attach(context, empty), -1);  // no entries to reserve
  EXPECT_EQ(render_reserve(context, 0), -1);
  Object3D a = object_with_capacity(10);
  // Makes the next allocation fail, so attach has to back out while growing the draw list. The 0
  // below ends this before the attaches that must succeed.
  mem_fail_at(1);
  EXPECT_EQ(render_attach(context, a), -1);
  mem_fail_at(0);
  EXPECT_EQ(context.object_count, 0);
  EXPECT_EQ(context.draw_capacity, 0);
  EXPECT_EQ(context.draw_list, nullptr);
  // The vector gets its full size at once because attached objects are kept by address; growing it
  // later would move them.
  std::vector<Object3D> many(MAX_SCENE_OBJECTS + 1, object_with_capacity(1));
  for (int i = 0; i < MAX_SCENE_OBJECTS; ++i) ASSERT_EQ(render_attach(context, many[i]), 0);
  EXPECT_EQ(render_attach(context, many[MAX_SCENE_OBJECTS]), -1);
  EXPECT_EQ(context.object_count, MAX_SCENE_OBJECTS);
  EXPECT_EQ(context.draw_capacity, MAX_SCENE_OBJECTS);
  // The objects go with this scope: the context must not keep pointers to them.
  for (Object3D& o : many) render_detach(context, o);
}

TEST_F(Context, SelectingAPaletteWritesAll256Entries) {
  EXPECT_EQ(context.palette_active, 0);
  render_use_ramps16(context);
  EXPECT_EQ(context.active_palette, &context.palette_ramps16);
  EXPECT_EQ(context.palette_active, 1);
  // 768 bytes are 256 entries of three colour bytes.
  EXPECT_EQ(std::memcmp(headless_palette(), context.palette_ramps16.rgb, 768), 0);
  render_use_ramp128(context);
  EXPECT_EQ(context.active_palette, &context.palette_ramp128);
  EXPECT_EQ(std::memcmp(headless_palette(), context.palette_ramp128.rgb, 768), 0);
}

TEST_F(Context, ClearSetsEveryPixelToZero) {
  std::fill(target.storage.begin(), target.storage.end(), uint8_t{GuardedBitmap::GUARD_VALUE});
  render_clear(context);
  EXPECT_EQ(target.count(0), 320 * 200);
  EXPECT_TRUE(target.guards_intact());
}

TEST_F(Context, FrameOfALoadedObjectAllocatesNothing) {
  ScratchDir scratch;
  const char* path = "FRAME.GEO";
  ASSERT_TRUE(write_text_file(path, torus_geo(24, 12)));
  Object3D object{};
  ASSERT_EQ(load_geo(object, path, nullptr), LOAD_OK);
  render_use_ramps16(context);
  for (int mode : {SHADING_LAMBERT, SHADING_GOURAUD, SHADING_PHONG}) {
    SCOPED_TRACE(mode);
    object_clear_flags(object, static_cast<uint16_t>(~POLY_SHADING_MASK));
    if (mode != SHADING_LAMBERT) object_set_flags(object, static_cast<uint16_t>(mode));
    ASSERT_EQ(render_attach(context, object), 0);
    // The transform calls work on whatever current_transform points to, so it is aimed at the
    // object and then put back before the frames are drawn.
    Transform* saved = current_transform;
    current_transform = &object.transform;
    transform_identity();
    transform_translate(0, 0, static_cast<float>(object.bbox_size[0]));
    transform_rotate(30.0f, 'y');
    transform_rotate(20.0f, 'x');
    current_transform = saved;
    // Counted after the attach, which may allocate for the draw list; the two frames must add
    // nothing.
    const long allocations = mem_allocation_count();
    frame();
    frame();
    EXPECT_EQ(mem_allocation_count(), allocations);
    EXPECT_GT(context.draw_count, 100);
    EXPECT_LT(target.count(0), 320 * 200);
    EXPECT_TRUE(target.guards_intact());
    render_detach(context, object);
  }
  object_free(&object);
}

}  // namespace
