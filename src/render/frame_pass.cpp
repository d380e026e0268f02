// The frame pass: vertices to view space and to the screen, clip codes, back-face culling,
// trivial rejection, depth keys, then shading and the depth sort. Allocates nothing.

#include <cmath>
#include <cstring>

#include "render/render_internal.h"
#include "render/wrap32.h"

void transform_points(int32_t (*out)[3], const int32_t (*in)[3], int32_t count) {
  if (count <= 0) return;
  transform_prepare_fixed();
  // The matrix is copied into locals: the output may lie anywhere, so reading it through
  // the transform would reload it for every point.
  const int32_t(*f)[4] = current_transform->fixed;
  const int64_t m00 = f[0][0], m01 = f[0][1], m02 = f[0][2];
  const int64_t m10 = f[1][0], m11 = f[1][1], m12 = f[1][2];
  const int64_t m20 = f[2][0], m21 = f[2][1], m22 = f[2][2];
  const int64_t t0 = f[3][0], t1 = f[3][1], t2 = f[3][2];
  // Rounded to the nearest integer, halves up; the translation row is unscaled.
  auto round = [](int64_t s, int64_t t) {
    return static_cast<int32_t>((s >> 14) + ((s >> 13) & 1) + t);
  };
  for (int32_t i = 0; i < count; ++i) {
    const int64_t x = in[i][0], y = in[i][1], z = in[i][2];
    const int32_t a = round(x * m00 + y * m10 + z * m20, t0);
    const int32_t b = round(x * m01 + y * m11 + z * m21, t1);
    const int32_t c = round(x * m02 + y * m12 + z * m22, t2);
    out[i][0] = a;
    out[i][1] = b;
    out[i][2] = c;
  }
}

void rotate_normals(int16_t (*out)[3], const int16_t (*in)[3], int32_t count) {
  using namespace wrap32;
  if (count <= 0) return;
  transform_prepare_fixed();
  const int32_t(*f)[4] = current_transform->fixed;
  int32_t m[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = static_cast<int16_t>(f[r][c]);
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t nx = in[i][0], ny = in[i][1], nz = in[i][2];
    int16_t turned[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t s =
          wrap_add(wrap_add(wrap_mul(nx, m[0][c]), wrap_mul(ny, m[1][c])), wrap_mul(nz, m[2][c]));
      turned[c] = static_cast<int16_t>(s >> 14);
    }
    std::memcpy(out[i], turned, sizeof turned);  // out may be in
  }
}

namespace {

int32_t clamp_i32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A quotient beyond the 32-bit range (a point far to the side just beyond the near plane)
// is clamped before the centre is added; so is the sum.
int32_t project(int32_t focal, int32_t coordinate, int32_t z, int32_t centre) {
  const int64_t quotient = (int64_t{focal} * coordinate) / z;
  return clamp_i32(int64_t{clamp_i32(quotient)} + centre);
}

int32_t truncate_depth(double q) {
  const double t = std::trunc(q);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(t);
}

}  // namespace

void project_points(int32_t (*out)[2], const int32_t (*in)[3], int32_t focal_x, int32_t focal_y,
                    int32_t centre_x, int32_t centre_y, int32_t near, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t z = in[i][2];
    if (z < near || z <= 0) continue;  // keeps the screen point it had
    out[i][0] = project(focal_x, in[i][0], z, centre_x);
    out[i][1] = project(focal_y, in[i][1], z, centre_y);
  }
}

namespace {

// A vertex nearer than the near plane is not projected, so its screen point is one of an
// earlier frame: it carries the near bit alone. Its x and y bits would take part in the
// trivial rejection and could throw away a polygon whose part in front reaches the screen.
void compute_clip_codes(Object3D& o) {
  const ClipWindow& w = clip_window;
  for (int32_t i = 0; i < o.vertex_count; ++i) {
    const int32_t sx = o.screen_points[i][0], sy = o.screen_points[i][1];
    const int32_t z = o.view_vertices[i][2];
    if (z < w.z_near) {
      o.clip_codes[i] = CLIP_NEAR;
      continue;
    }
    uint8_t code = 0;
    if (sx < w.x_min) code |= CLIP_LEFT;
    if (sx > w.x_max) code |= CLIP_RIGHT;
    if (sy < w.y_min) code |= CLIP_TOP;
    if (sy > w.y_max) code |= CLIP_BOTTOM;
    if (z > w.z_far) code |= CLIP_FAR;
    o.clip_codes[i] = code;
  }
}

// Front faces turn counter-clockwise on the screen (y grows downward). The products are
// formed in 64 bits so that points far off the screen cannot flip the decision.
bool faces_camera(const Object3D& o, const Polygon& p) {
  const int32_t* a = o.screen_points[p.indices[0]];
  const int32_t* b = o.screen_points[p.indices[1]];
  const int32_t* c = o.screen_points[p.indices[2]];
  const int64_t lhs = (int64_t{b[0]} - a[0]) * (int64_t{c[1]} - b[1]);
  const int64_t rhs = (int64_t{b[1]} - a[1]) * (int64_t{c[0]} - b[0]);
  return lhs < rhs;
}

void bring_normals_up_to_date(Object3D& o) {
  if (!(o.shading & (POLY_GOURAUD | POLY_PHONG))) return;
  if (!o.transform.fixed_valid) {
    Transform* saved = current_transform;
    current_transform = &o.transform;
    rotate_normals(o.rotated_normals, o.vertex_normals, o.vertex_count);
    current_transform = saved;
  } else if (o.transform.is_identity) {
    std::memcpy(o.rotated_normals, o.vertex_normals, sizeof(int16_t[3]) * o.vertex_count);
  }
}

void transform_object(RenderContext& c, Object3D& o) {
  if (!o.freeze_view) {
    transform_push();
    bring_normals_up_to_date(o);
    transform_apply(&o.transform.matrix[0][0]);
    transform_points(o.view_vertices, o.vertices, o.vertex_count);
    transform_pop();
  }
  project_points(o.screen_points, o.view_vertices, c.focal_x, c.focal_y, c.view_centre_x,
                 c.view_centre_y, clip_window.z_near, o.vertex_count);
  compute_clip_codes(o);
}

// The polygon pass of one object; `previous_depth` carries on across objects.
//
// Kept on purpose: a detail polygon is one unit nearer than the polygon entered before it,
// counted from previous_depth (the mean rounded to single precision), while the parent's
// own key truncates the double mean; a parent of mean 999.99999999 has depth 999 and its
// detail 999 too (1000.0f - 1).
void enter_polygons(RenderContext& c, Object3D& o, float& previous_depth) {
  bool visible = false;
  for (int32_t pi = 0; pi < o.polygon_count; ++pi) {
    Polygon& p = o.polygons[pi];
    const uint16_t k =
        p.vertex_count < MAX_POLYGON_VERTICES ? p.vertex_count : MAX_POLYGON_VERTICES;
    // Kept on purpose: a detail polygon takes its parent's visibility and is never tested
    // itself. Splitting a concave polygon cuts off the notch triangle at its reflex corner,
    // which turns the other way: on an ordinary polygon it is culled as a back face, on a
    // detail polygon it is painted.
    if (p.flags & POLY_TWO_SIDED) {
      visible = true;
    } else if (!(p.flags & POLY_DETAIL)) {
      visible = true;
      if (k >= 3 &&
          !((o.clip_codes[p.indices[0]] | o.clip_codes[p.indices[1]] | o.clip_codes[p.indices[2]]) &
            CLIP_NEAR)) {
        visible = faces_camera(o, p);
      }
    }
    if (!visible) continue;
    // The list holds every polygon the attached objects had room for when attached;
    // polygons added to an object since then are not drawn.
    if (c.draw_count >= c.draw_capacity) break;
    uint8_t all = 0xFF, any = 0;
    for (uint16_t i = 0; i < k; ++i) {
      all &= o.clip_codes[p.indices[i]];
      any |= o.clip_codes[p.indices[i]];
    }
    if (all != 0) {
      if (!(p.flags & POLY_DETAIL)) visible = false;  // its details go with it
      continue;
    }
    p.clip_state = any;
    double q;
    if (p.flags & POLY_DETAIL) {
      q = static_cast<double>(previous_depth) - 1.0;
    } else {
      double sum = 0.0;
      for (uint16_t i = 0; i < k; ++i) sum += o.view_vertices[p.indices[i]][2];
      q = static_cast<double>(static_cast<float>(sum)) / k;
    }
    previous_depth = static_cast<float>(q);
    c.draw_list[c.draw_count].depth = truncate_depth(q);
    c.draw_list[c.draw_count].polygon = &p;
    ++c.draw_count;
  }
}

}  // namespace

void render_set_clip_window(const RenderContext& c) {
  clip_window = {0, c.view_width - 1, 0, c.view_height - 1, Z_NEAR, Z_FAR};
}

void render_prepare(RenderContext& context) {
  context.draw_count = 0;
  transform_push();
  render_set_clip_window(context);
  float previous_depth = 0.0f;
  for (int16_t i = 0; i < context.object_count; ++i) {
    Object3D& o = *context.objects[i];
    transform_object(context, o);
    enter_polygons(context, o, previous_depth);
  }
  if (context.draw_count > 0) {
    shade_draw_list(context);
    sort_draw_list(context.draw_list, context.draw_count);
  }
  transform_pop();
}
