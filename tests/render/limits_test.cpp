// Objects at the limits of what the renderer accepts: every frame stays inside its target
// and allocates nothing.

#include <gtest/gtest.h>

#include "platform/mem.h"
#include "scene_fixtures.h"
#include "stress_objects.h"

namespace {

using Limits = Scene;

TEST_F(Limits, HostileObjectsStayInTheTargetWithoutAllocating) {
  for (const HostileCase& c : HOSTILE_CASES) {
    for (uint16_t shading : {uint16_t{0}, POLY_GOURAUD, POLY_PHONG}) {
      SCOPED_TRACE(testing::Message() << c.what << ", shading " << shading);
      TestObject o;
      fill_object(o, c.vertices, c.polygons, c.spread, c.all_behind, 77u + shading);
      ASSERT_EQ(render_attach(context, o.finish(shading)), 0);
      select(context.palette_ramps16);
      transform_identity();
      const long allocations = mem_allocation_count();
      for (int f = 0; f < 3; ++f) {
        if (!c.all_behind) transform_rotate(37.0f, 'y');
        frame();
      }
      EXPECT_EQ(mem_allocation_count(), allocations);
      EXPECT_TRUE(target.guards_intact());
      if (c.all_behind) {
        EXPECT_EQ(target.count(0), 320 * 200);
      }
      render_detach(context, o.object);
    }
  }
}

TEST_F(Limits, NinePolygonsCrossingTheNearPlaneAndAllFourEdges) {
  // Nine-vertex polygons around the camera at every turn: each crosses z_near and every edge.
  TestObject o;
  add_near_plane_rings(o);
  for (uint16_t shading : {uint16_t{0}, POLY_GOURAUD, POLY_PHONG}) {
    SCOPED_TRACE(shading);
    ASSERT_EQ(render_attach(context, o.finish(shading)), 0);
    select(context.palette_ramps16);
    frame();
    EXPECT_TRUE(target.guards_intact());
    EXPECT_LT(target.count(0), 320 * 200 / 2);  // the polygons cover most of the screen
    render_detach(context, o.object);
    for (Polygon& p : o.polygons) p.flags &= ~POLY_SHADING_MASK;
  }
}

}  // namespace
