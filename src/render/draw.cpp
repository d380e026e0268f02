// Drawing the sorted draw list: each polygon into the clip buffer with the attributes its
// shading needs, through the clipper (near plane in view space, then the screen edges),
// into one of the fills and, for outlined polygons, the outline.

#include "render/render_internal.h"

void project_clip_polygon(RenderContext& context, ClipPolygon& polygon) {
  if (polygon.count < 3) return;
  for (uint16_t i = 0; i < polygon.count && i < MAX_CLIP_VERTICES; ++i) {
    ClipVertex& v = polygon.vertices[i];
    const int32_t in[1][3] = {{v.x, v.y, v.z}};
    int32_t out[1][2] = {{v.x, v.y}};
    project_points(out, in, context.focal_x, context.focal_y, context.view_centre_x,
                   context.view_centre_y, clip_window.z_near, 1);
    v.x = out[0][0];
    v.y = out[0][1];
  }
}

namespace {

enum class FillMode { flat, gouraud, phong };

FillMode fill_mode(uint16_t flags) {
  if (flags & POLY_GOURAUD) return FillMode::gouraud;
  if (flags & POLY_PHONG) return FillMode::phong;
  return FillMode::flat;
}

void load_clip_buffer(const Polygon& p, uint16_t k, FillMode mode) {
  const Object3D& o = *p.object;
  const bool view_space = p.clip_state & CLIP_NEAR;
  for (uint16_t i = 0; i < k; ++i) {
    ClipVertex& v = clip_buffer.vertices[i];
    const uint16_t j = p.indices[i];
    if (view_space) {
      v.x = o.view_vertices[j][0];
      v.y = o.view_vertices[j][1];
      v.z = o.view_vertices[j][2];
    } else {
      v.x = o.screen_points[j][0];
      v.y = o.screen_points[j][1];
    }
    if (mode == FillMode::gouraud) v.value = p.shades[i];
    if (mode == FillMode::phong) {
      v.nx = o.rotated_normals[j][0];
      v.ny = o.rotated_normals[j][1];
      v.nz = o.rotated_normals[j][2];
    }
  }
  if (mode != FillMode::gouraud) clip_buffer.vertices[0].value = p.shades[0];
  clip_buffer.count = k;
}

void fill(RenderContext& context, FillMode mode) {
  Bitmap& target = *context.target;
  if (clip_buffer.vertices[0].value == 0) {
    fill_flat(target, clip_buffer);  // colour 0 is drawn flat, whatever the mode
  } else if (mode == FillMode::phong) {
    fill_phong(target,
               context.active_palette ? context.active_palette->levels : DEFAULT_SHADE_LEVELS,
               clip_buffer);
  } else if (mode == FillMode::gouraud) {
    fill_gouraud(target, clip_buffer);
  } else {
    fill_flat(target, clip_buffer);
  }
}

}  // namespace

void draw_polygon(RenderContext& context, Polygon& p) {
  const uint16_t k = p.vertex_count < MAX_POLYGON_VERTICES ? p.vertex_count : MAX_POLYGON_VERTICES;
  const uint16_t flags = p.flags;
  const FillMode mode = fill_mode(flags);
  load_clip_buffer(p, k, mode);
  const uint16_t attributes = mode == FillMode::gouraud ? CLIP_VALUE
                              : mode == FillMode::phong ? CLIP_NORMAL
                                                        : 0;
  if (p.clip_state & CLIP_NEAR) {
    clip_polygon(clip_buffer, CLIP_NEAR | attributes);
    project_clip_polygon(context, clip_buffer);
    clip_polygon(clip_buffer, CLIP_SCREEN_EDGES | attributes);
  } else if (p.clip_state != 0) {
    clip_polygon(clip_buffer, CLIP_SCREEN_EDGES | attributes);
  }
  Bitmap& target = *context.target;
  if (k < 3) {
    draw_outline(target, clip_buffer);  // lines, in the colour of the first value
    return;
  }
  if (flags & POLY_OUTLINE) {
    if (!(flags & POLY_NO_FILL)) fill(context, mode);
    clip_buffer.vertices[0].value = 0;  // outlines are always index 0
    draw_outline(target, clip_buffer);
    return;
  }
  fill(context, mode);
}

void render_draw(RenderContext& context) {
  if (!context.target) return;
  render_set_clip_window(context);
  Bitmap& target = *context.target;
  for (int32_t i = context.draw_count - 1; i >= 0; --i) {
    Polygon& p = *context.draw_list[i].polygon;
    if (p.vertex_count == 1) {
      if (p.clip_state == 0) {
        const int32_t* point = p.object->screen_points[p.indices[0]];
        target.rows[point[1] >> 4][point[0] >> 4] = p.shades[0];
      }
      continue;
    }
    draw_polygon(context, p);
  }
}
