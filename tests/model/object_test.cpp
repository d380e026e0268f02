/*
 * Drives an Object3D through its life: reset, reservation of vertex and polygon arrays, adding
 * polygons, bounds and index checks, and release. The tests share the fixture's object and call
 * object_reset or build_object before they reserve anything. Allocation failures are staged with
 * mem_fail_at(n), which makes the nth allocation after the call fail, so the order in which the
 * arrays are allocated matters to the expectations. Teardown frees the object and then compares
 * the number of live blocks with the number at setup, so every test is also a leak check.
 */
#include "model/object.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "object_builder.h"

namespace {

class ObjectTest : public LeakCheck {
 protected:
  // The object has to be freed before LeakCheck::TearDown counts the live blocks, otherwise its
  // arrays would be reported as leaked. This also covers a test that stops early at a failed
  // ASSERT.
  void TearDown() override {
    object_free(&object);
    LeakCheck::TearDown();
  }
  Object3D object{};
};

// Gathers the six per-vertex arrays so that a test can check them all for null in one loop.
void vertex_arrays(const Object3D& o, void* out[6]) {
  out[0] = o.vertices, out[1] = o.view_vertices, out[2] = o.vertex_normals;
  out[3] = o.rotated_normals, out[4] = o.clip_codes, out[5] = o.screen_points;
}

TEST_F(ObjectTest, ResetLeavesAnEmptyObjectWithAnIdentityMatrix) {
  // The fill makes any field that object_reset fails to write show up. It also means the old
  // pointers are garbage, so reset must overwrite them without trying to free them.
  std::memset(&object, 0x5A, sizeof object);
  Transform* const before = transform_current();
  object_reset(object);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(object.transform.matrix[r][c], r == c ? 1.0f : 0.0f);
      EXPECT_EQ(object.transform.fixed[r][c], 0);
    }
  EXPECT_EQ(object.transform.fixed_valid, 0);
  EXPECT_EQ(object.transform.is_identity, 0);
  // Only the matrix is copied into the zeroed object, so the memcmp demands that every other byte
  // of the reset object is zero.
  Object3D empty{};
  std::memcpy(empty.transform.matrix, object.transform.matrix, sizeof empty.transform.matrix);
  EXPECT_EQ(std::memcmp(&object, &empty, sizeof object), 0);
  // Resetting an object must leave the transform stack alone: same current transform, depth still
  // 0.
  EXPECT_EQ(transform_current(), before);
  EXPECT_EQ(transform_depth, 0);
}

TEST_F(ObjectTest, VertexCapacityIsSixteenBits) {
  struct Case {
    long declared;
    int result;
    int32_t capacity;
  };
  // The cast to uint16_t wraps before the call: 65536 becomes 0 and is refused like 0, while 70000
  // becomes 70000 - 65536 = 4464 and succeeds with that smaller capacity.
  const Case cases[] = {{0, -1, 0}, {65536, -1, 0}, {70000, 0, 4464}, {65535, 0, 65535}, {1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    object_reset(object);
    EXPECT_EQ(object_reserve_vertices(object, static_cast<uint16_t>(c.declared)), c.result);
    EXPECT_EQ(object.vertex_capacity, c.capacity);
    if (c.result == 0) {
      EXPECT_EQ(object.screen_points[c.capacity - 1][1], 0);  // new entries are zero
    }
    // Must come before the next round's object_reset, which drops the array pointers without
    // releasing them.
    object_free(&object);
  }
}

TEST_F(ObjectTest, ReservingAgainKeepsContentsAndZeroFillsTheGrowth) {
  object_reset(object);
  ASSERT_EQ(object_reserve_vertices(object, 2), 0);
  object.vertices[1][2] = 42;
  object.screen_points[1][0] = 7;
  // Growing from 2 to 300 may move the arrays. Entries 0 and 1 must come along, and entries 2 to
  // 299 must read as zero.
  ASSERT_EQ(object_reserve_vertices(object, 300), 0);
  EXPECT_EQ(object.vertices[1][2], 42);
  EXPECT_EQ(object.screen_points[1][0], 7);
  EXPECT_EQ(object.screen_points[299][0], 0);
  EXPECT_EQ(object.clip_codes[2], 0);
  // A request for 0 is refused without touching the arrays or the capacity; it is not a way to
  // release them.
  EXPECT_EQ(object_reserve_vertices(object, 0), -1);
  EXPECT_EQ(object.vertex_capacity, 300);
  EXPECT_EQ(object.vertices[1][2], 42);
}

TEST_F(ObjectTest, VertexReservationFailureOfAnyArray) {
  // Each reservation makes one allocation per array, six in all, so the values 1 to 6 hit every
  // array once.
  for (int failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    object_reset(object);
    ASSERT_EQ(object_reserve_vertices(object, 10), 0);
    // Armed after the first reservation has succeeded, so counting starts with the first array of
    // the second one.
    mem_fail_at(failing);
    EXPECT_EQ(object_reserve_vertices(object, 20), -1);
    // Five arrays now have room for 20 vertices and one for 10. The capacity has to be what all of
    // them can hold, so it stays at 10.
    EXPECT_EQ(object.vertex_capacity, 10);
    void* arrays[6];
    vertex_arrays(object, arrays);
    for (void* a : arrays) EXPECT_NE(a, nullptr);  // the failed one kept its old block
    object_free(&object);
  }
  // From empty: the five arrays that did grow are held by the object and released by free.
  object_reset(object);
  const long live = mem_live_blocks();
  // A failure at the third array, vertex_normals, does not stop the three after it: 6 - 1 = 5
  // blocks are live. The capacity is still 0, since one array has no room at all.
  mem_fail_at(3);
  EXPECT_EQ(object_reserve_vertices(object, 10), -1);
  EXPECT_EQ(object.vertex_capacity, 0);
  EXPECT_EQ(object.vertex_normals, nullptr);
  EXPECT_EQ(mem_live_blocks(), live + 5);
}

TEST_F(ObjectTest, FailedShrinkKeepsCapacityWithinEveryArray) {
  object_reset(object);
  ASSERT_EQ(object_reserve_vertices(object, 100), 0);
  mem_fail_at(2);  // vertices shrink, view_vertices keeps 100
  EXPECT_EQ(object_reserve_vertices(object, 50), -1);
  // The call fails, yet the capacity must drop: vertices already has only 50 entries, and a
  // capacity of 100 would allow indexing past its end.
  EXPECT_EQ(object.vertex_capacity, 50);
}

TEST_F(ObjectTest, PolygonReservation) {
  object_reset(object);
  EXPECT_EQ(object_reserve_polygons(object, 0), -1);
  EXPECT_EQ(object.polygons, nullptr);
  ASSERT_EQ(object_reserve_polygons(object, 4), 0);
  EXPECT_EQ(object.polygon_capacity, 4);
  // Kept to show that a failed growth leaves the same block in place, not a copy or a null
  // pointer.
  Polygon* const held = object.polygons;
  mem_fail_at(1);
  EXPECT_EQ(object_reserve_polygons(object, 500), -1);
  EXPECT_EQ(object.polygons, held);
  EXPECT_EQ(object.polygon_capacity, 4);
  EXPECT_EQ(object_reserve_polygons(object, 0), -1);
  EXPECT_EQ(object.polygon_capacity, 4);
}

TEST_F(ObjectTest, AddPolygonPreparesAZeroedSlotAndGrowsByTen) {
  object_reset(object);
  ASSERT_EQ(object_reserve_polygons(object, 1), 0);
  // Dirties the slot first, so the zero checks below prove that object_add_polygon clears it and
  // does not rely on fresh memory.
  std::memset(object.polygons, 0x77, sizeof(Polygon));
  ASSERT_EQ(object_add_polygon(object, 255, POLY_DETAIL | POLY_OUTLINE), 0);
  const Polygon& p = object.polygons[0];
  EXPECT_EQ(object.last_polygon, &p);
  EXPECT_EQ(p.object, &object);
  EXPECT_EQ(p.colour, 255);
  EXPECT_EQ(p.flags, POLY_DETAIL | POLY_OUTLINE);
  EXPECT_EQ(p.vertex_count, 0);
  for (int16_t c : p.normal) EXPECT_EQ(c, 0);
  for (uint16_t i : p.indices) EXPECT_EQ(i, 0);
  for (uint8_t s : p.shades) EXPECT_EQ(s, 0);
  EXPECT_EQ(p.clip_state, 0);
  EXPECT_EQ(object.polygon_count, 0);  // committing is the caller's

  // Committing takes both steps, the count and the pointer. With 1 of 1 slots used, the next add
  // has to grow the array to 1 + 10 = 11.
  ++object.polygon_count;
  ++object.last_polygon;
  ASSERT_EQ(object_add_polygon(object, 1, 0), 0);
  EXPECT_EQ(object.polygon_capacity, 11);
  EXPECT_EQ(object.last_polygon, &object.polygons[1]);
  // Read through object.polygons and not through p, which may refer to the old block once the
  // array has grown.
  EXPECT_EQ(object.polygons[0].flags, POLY_DETAIL | POLY_OUTLINE);  // moved with the array
}

TEST_F(ObjectTest, AddPolygonOutOfMemory) {
  object_reset(object);
  for (int i = 0; i < 10; ++i) {  // from no array at all: the first call allocates 10
    ASSERT_EQ(object_add_polygon(object, 2, 0), 0);
    ++object.polygon_count;
    ++object.last_polygon;
  }
  Polygon* const held = object.polygons;
  // All 10 slots are in use, so the next add has to allocate and meets the failure.
  mem_fail_at(1);
  EXPECT_EQ(object_add_polygon(object, 2, 0), -1);
  EXPECT_EQ(object.polygon_capacity, 10);
  EXPECT_EQ(object.polygon_count, 10);
  EXPECT_EQ(object.polygons, held);
  // One past the last record, where the tenth commit left it; the failed add must not move it.
  EXPECT_EQ(object.last_polygon, held + 10);
  EXPECT_EQ(object_add_polygon(object, 2, 0), 0);  // the next try may succeed
  EXPECT_EQ(object.polygon_capacity, 20);
}

TEST_F(ObjectTest, ReservationKeepsLastPolygonOnItsRecord) {
  build_object(object, 3, {{0, 1, 2}, {2, 1, 0}});
  ASSERT_EQ(object.last_polygon, object.polygons + 2);
  // So large a growth may well move the array, so last_polygon has to be set again from its index,
  // here 2, the slot after the two committed polygons.
  ASSERT_EQ(object_reserve_polygons(object, 5000), 0);
  EXPECT_EQ(object.last_polygon, object.polygons + 2);
}

TEST_F(ObjectTest, FreeReleasesTheArraysAndKeepsTheCounts) {
  EXPECT_EQ(object_free(nullptr), 0);
  build_object(object, 3, {{0, 1, 2}});
  // Set by hand so that the 0 expected after the free shows that object_free cleared it.
  object.index_total = 3;
  EXPECT_EQ(object_free(&object), 0);
  void* arrays[6];
  vertex_arrays(object, arrays);
  for (void* a : arrays) EXPECT_EQ(a, nullptr);
  EXPECT_EQ(object.polygons, nullptr);
  EXPECT_EQ(object.last_polygon, nullptr);
  EXPECT_EQ(object.vertex_capacity, 0);
  EXPECT_EQ(object.polygon_capacity, 0);
  EXPECT_EQ(object.index_total, 0);
  // The counts outlive the arrays, so a non-zero count does not prove that there is anything to
  // read after a free.
  EXPECT_EQ(object.vertex_count, 3);
  EXPECT_EQ(object.polygon_count, 1);
  EXPECT_EQ(object_free(&object), 0);  // twice is harmless
}

TEST_F(ObjectTest, Bounds) {
  struct Case {
    std::vector<std::array<int32_t, 3>> vertices;
    std::array<int32_t, 3> min, max, size;
  };
  // In the third case x runs from -1 to 5, y from -4 to 9 and z from 2 to 8, giving sizes 6, 13
  // and 6. In the last, the true x size of 4294967295 does not fit in int32_t and is held at
  // INT32_MAX.
  const Case cases[] = {
      {{}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{{1, -2, 3}}, {1, -2, 3}, {1, -2, 3}, {0, 0, 0}},
      {{{5, 5, 5}, {-1, 9, 2}, {3, -4, 8}}, {-1, -4, 2}, {5, 9, 8}, {6, 13, 6}},
      {{{INT32_MIN, 0, 0}, {INT32_MAX, 0, 0}},
       {INT32_MIN, 0, 0},
       {INT32_MAX, 0, 0},
       {INT32_MAX, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertices.size());
    build_object(object, c.vertices.size(), {});
    for (size_t i = 0; i < c.vertices.size(); ++i)
      for (int a = 0; a < 3; ++a) object.vertices[i][a] = c.vertices[i][a];
    // Stale values make the case without vertices meaningful: the bounds must be written as zero,
    // not just left alone.
    std::memset(object.bbox_min, 0x33, sizeof object.bbox_min);
    object_compute_bounds(object);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(object.bbox_min[a], c.min[a]);
      EXPECT_EQ(object.bbox_max[a], c.max[a]);
      EXPECT_EQ(object.bbox_size[a], c.size[a]);
    }
    object_free(&object);
  }
}

TEST_F(ObjectTest, IndicesValid) {
  struct Case {
    const char* name;
    size_t vertex_count;
    std::vector<Indices> polygons;
    bool valid;
  };
  // An index is valid when it is below vertex_count: with 4 vertices, 3 is accepted and 4 is not.
  // Polygons with fewer than three corners, even none, pass.
  const Case cases[] = {
      {"empty", 0, {}, true},
      {"in range", 4, {{0, 1, 2, 3}, {3, 2, 1}}, true},
      {"short polygons", 2, {{}, {1}, {0, 1}}, true},
      {"index equal to the count", 4, {{0, 1, 4}}, false},
      {"index in a later polygon", 3, {{0, 1, 2}, {2, 65535}}, false},
      {"index into no vertices", 0, {{0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_object(object, c.vertex_count, c.polygons);
    EXPECT_EQ(object_indices_valid(object), c.valid);
    object_free(&object);
  }
  // The object now has room for exactly 3 vertices and 1 polygon. The counts are then spoiled one
  // at a time, each put right before the next, so that every rejection has a single cause.
  build_object(object, 3, {{0, 1, 2}});
  object.polygons[0].vertex_count = 10;  // more corners than a polygon holds
  EXPECT_FALSE(object_indices_valid(object));
  object.polygons[0].vertex_count = 3;
  object.polygon_count = 2;  // more polygons than the array holds
  EXPECT_FALSE(object_indices_valid(object));
  object.polygon_count = 1;
  // The indices 0 to 2 are still below this count, so only the comparison with the vertex capacity
  // can reject it.
  object.vertex_count = 4;  // more vertices than the arrays hold
  EXPECT_FALSE(object_indices_valid(object));
}

}  // namespace
