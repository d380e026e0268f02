#pragma once
// Builds small objects for the model tests, the way a loader does.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/geometry.h"
#include "model/object.h"
#include "platform/mem.h"

using Indices = std::vector<uint16_t>;

// An object with vertex arrays for vertex_count vertices and the given polygons, added
// through object_add_polygon and committed as a loader does.
inline void build_object(Object3D& object, size_t vertex_count,
                         const std::vector<Indices>& polygons, uint8_t colour = 3,
                         uint16_t flags = 0) {
  object_reset(object);
  if (vertex_count > 0) {
    ASSERT_EQ(object_reserve_vertices(object, static_cast<uint16_t>(vertex_count)), 0);
  }
  object.vertex_count = static_cast<int32_t>(vertex_count);
  if (!polygons.empty()) {
    ASSERT_EQ(object_reserve_polygons(object, static_cast<uint16_t>(polygons.size())), 0);
  }
  for (const Indices& indices : polygons) {
    ASSERT_EQ(object_add_polygon(object, colour, flags), 0);
    for (uint16_t i : indices)
      object.last_polygon->indices[object.last_polygon->vertex_count++] = i;
    ++object.polygon_count;
    ++object.last_polygon;
  }
}

// The corners of every polygon in use, in order.
inline std::vector<Indices> polygon_indices(const Object3D& object) {
  std::vector<Indices> out;
  for (int32_t i = 0; i < object.polygon_count; ++i) {
    const Polygon& p = object.polygons[i];
    out.emplace_back(p.indices, p.indices + p.vertex_count);
  }
  return out;
}

// Checks at the end of a test that every block it obtained was released.
class LeakCheck : public ::testing::Test {
 protected:
  void SetUp() override { live_ = mem_live_blocks(); }
  void TearDown() override {
    mem_fail_at(0);
    EXPECT_EQ(mem_live_blocks(), live_) << "blocks leaked";
  }

 private:
  long live_ = 0;
};
