/*
 * TestObject gathers vertices and polygons in vectors, and finish() points an Object3D at them so
 * that it can be attached to a context. Scene sets up the context and target for each test,
 * frame() runs one whole pass, and entry_of() looks up a polygon in the resulting draw list. The
 * current transform is global state shared by all of this, and SetUp resets it.
 */
#pragma once
// Fixtures of the renderer's frame tests: an object built by hand over vectors, and a
// render context with a 320x200 guarded target and an identity camera.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/object.h"
#include "render/render_internal.h"
#include "render_fixtures.h"

// transform_identity works on whatever current_transform points to, so the pointer is switched to
// t and then put back, leaving the caller's camera untouched.
inline void set_identity(Transform& t) {
  Transform* saved = current_transform;
  current_transform = &t;
  transform_identity();
  current_transform = saved;
}

// An Object3D whose arrays live in vectors; polygons are added before finish().
struct TestObject {
  std::vector<std::array<int32_t, 3>> vertices, view;
  std::vector<std::array<int16_t, 3>> normals, rotated;
  std::vector<uint8_t> codes;
  std::vector<std::array<int32_t, 2>> screen;
  std::vector<Polygon> polygons;
  Object3D object{};

  TestObject() = default;
  // A copy's object would still point into the vectors of the original, and its polygons back at
  // the original's object.
  TestObject(const TestObject&) = delete;
  TestObject& operator=(const TestObject&) = delete;

  int32_t add_vertex(int32_t x, int32_t y, int32_t z, std::array<int16_t, 3> n = {0, 0, -1024}) {
    vertices.push_back({x, y, z});
    normals.push_back(n);
    return static_cast<int32_t>(vertices.size() - 1);
  }
  // The reference lasts only until the next add_polygon, which may move the vector's storage.
  // Callers may pass no indices and fill them in through it.
  Polygon& add_polygon(std::initializer_list<uint16_t> indices, int16_t colour, uint16_t flags = 0,
                       std::array<int16_t, 3> normal = {0, 0, -1024}) {
    Polygon p{};
    for (uint16_t i : indices) p.indices[p.vertex_count++] = i;
    p.colour = colour;
    p.flags = flags;
    for (int c = 0; c < 3; ++c) p.normal[c] = normal[c];
    polygons.push_back(p);
    return polygons.back();
  }
  // Call this after the last add: the object borrows the vectors' storage, and later growth could
  // leave its pointers dangling. The per-vertex arrays all get the same length n.
  Object3D& finish(uint16_t shading = 0) {
    const size_t n = vertices.size();
    view.assign(n, {0, 0, 0});
    rotated = normals;
    codes.assign(n, 0);
    screen.assign(n, {0, 0});
    object.vertex_count = object.vertex_capacity = static_cast<int32_t>(n);
    object.vertices = reinterpret_cast<int32_t(*)[3]>(vertices.data());
    object.view_vertices = reinterpret_cast<int32_t(*)[3]>(view.data());
    object.vertex_normals = reinterpret_cast<int16_t(*)[3]>(normals.data());
    object.rotated_normals = reinterpret_cast<int16_t(*)[3]>(rotated.data());
    object.clip_codes = codes.data();
    object.screen_points = reinterpret_cast<int32_t(*)[2]>(screen.data());
    object.polygons = polygons.data();
    object.polygon_count = object.polygon_capacity = static_cast<int32_t>(polygons.size());
    object.shading = shading;
    for (Polygon& p : polygons) {
      p.object = &object;
      // The shading bits are added to each polygon's own flags, so a second finish() with another
      // mode would not remove the first.
      p.flags |= shading;
    }
    set_identity(object.transform);
    object.transform.fixed_valid = 0;
    return object;
  }
};

class Scene : public ::testing::Test {
 protected:
  RenderContext context;
  GuardedBitmap target{320, 200};

  void SetUp() override {
    trig_tables_init();
    while (transform_depth > 0) transform_pop();
    // With the stack unwound, its bottom entry becomes the camera, so nothing a previous test
    // pushed carries over.
    current_transform = &transform_stack[0];
    transform_identity();
    render_init(context);
    render_set_viewport(context, 320, 200);
    context.target = &target.bitmap;
  }
  void TearDown() override {
    while (context.object_count > 0) render_detach(context, *context.objects[0]);
    render_release(context);
  }
  // Selects a shade palette without going through the display.
  void select(ShadePalette& palette) {
    context.active_palette = &palette;
    context.palette_active = 1;
  }
  // The draw list stays readable after the call, until a later frame rebuilds it.
  void frame() {
    render_prepare(context);
    render_clear(context);
    render_draw(context);
  }
  // The draw-list entry of a polygon, or null when it was not entered.
  const DrawListEntry* entry_of(const Polygon& p) const {
    for (int32_t i = 0; i < context.draw_count; ++i) {
      // Polygons are matched by address, so p must be the object's own element; a copy is not
      // found.
      if (context.draw_list[i].polygon == &p) return &context.draw_list[i];
    }
    return nullptr;
  }
};
