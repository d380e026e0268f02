#pragma once
// The stages of the renderer, shared by its files and reachable by tests: the frame
// pass (transform, projection, depth sort, shading) and the drawing of one polygon.

#include <cstdint>

#include "render/clip.h"
#include "render/fill.h"
#include "render/render.h"

// Transforms points by the current transform's fixed-point matrix, with translation.
void transform_points(int32_t (*out)[3], const int32_t (*in)[3], int32_t count);
// Turns normals by the current transform's fixed-point matrix, without translation.
void rotate_normals(int16_t (*out)[3], const int16_t (*in)[3], int32_t count);
// Projects points with z >= near to the screen; nearer points keep their screen point.
void project_points(int32_t (*out)[2], const int32_t (*in)[3], int32_t focal_x, int32_t focal_y,
                    int32_t centre_x, int32_t centre_y, int32_t near, int32_t count);
// Sorts by ascending depth with the renderer's own quicksort (it fixes the order of ties).
void sort_draw_list(DrawListEntry* entries, int32_t count);
// The Lambert level 0..top of a normal, for a light shining along (1, 1, 1).
int32_t shade_level(int32_t nx, int32_t ny, int32_t nz, int32_t top);
// The shade range L: the active palette's levels, or DEFAULT_SHADE_LEVELS before one.
int32_t render_shade_levels(const RenderContext& context);
// Computes every entry's shades, then turns them into palette indices.
void shade_draw_list(RenderContext& context);
// Sets clip_window to the viewport, z from Z_NEAR to Z_FAR.
void render_set_clip_window(const RenderContext& context);
// Clips and fills one polygon of the draw list into the target.
void draw_polygon(RenderContext& context, Polygon& polygon);
// Projects the view-space vertices of a clip polygon to the screen in place.
void project_clip_polygon(RenderContext& context, ClipPolygon& polygon);
