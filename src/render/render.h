#pragma once
// The renderer's scene record and its per-frame calls. Each frame: render_prepare
// (transform, project, clip codes, cull, depth keys, shades, sort), render_clear, then
// render_draw (back to front through the clipper and the fills).
//
// Depends on math3d (the current transform is the camera), model (objects and polygons),
// gfx2d (clearing the target) and platform (the display palette).

#include <cstdint>

#include "math3d/transform.h"
#include "model/object.h"
#include "platform/bitmap.h"
#include "render/clip.h"
#include "render/shade_palette.h"

constexpr int MAX_SCENE_OBJECTS = 100;
constexpr int32_t DEFAULT_SHADE_LEVELS = 32;  // shade range before any palette is selected

struct DrawListEntry {
  int32_t depth;  // mean view-space z, truncated toward zero
  // The pixel rows the polygon reaches, for the drawing on the worker pool: written only by
  // the frame pass on the pool, in what would otherwise be padding, so that the sort moves
  // them with the entry.
  uint16_t top_row;     // ENTRY_PLANNED is added when the polygon has a fill plan
  uint16_t bottom_row;  // ENTRY_NEEDS_CLIPPING is added when the polygon must be clipped
  Polygon* polygon;
};

constexpr uint16_t ENTRY_NEEDS_CLIPPING = 0x8000;
constexpr uint16_t ENTRY_PLANNED = 0x8000;  // in top_row: the rows are those its fill plan draws

struct RenderContext {
  Transform view_transform;  // identity; nothing in the renderer reads it
  int16_t object_count;
  Object3D* objects[MAX_SCENE_OBJECTS];  // packed, in order of attachment
  int32_t draw_capacity;
  int32_t draw_count;
  DrawListEntry* draw_list;
  Bitmap* target;
  int16_t view_width;  // screen units (16 per pixel), as the other five
  int16_t view_centre_x;
  int16_t view_height;
  int16_t view_centre_y;
  int16_t focal_x;
  int16_t focal_y;
  ShadePalette palette_ramps16;  // .GEO objects
  ShadePalette palette_ramp128;  // .GEM objects
  ShadePalette* active_palette;
  uint8_t palette_active;
};

// Constructs the context: identity view transform, both shade palettes, nothing attached.
void render_init(RenderContext& context);
// Sets the viewport and projection factors for a picture of width x height pixels.
void render_set_viewport(RenderContext& context, int16_t width, int16_t height);
// Adds an object and grows the draw list for its polygons: 0, or -1.
int render_attach(RenderContext& context, Object3D& object);
// Removes an object if it is attached; always 0.
int render_detach(RenderContext& context, Object3D& object);
// Resizes the draw list to `entries`: 0; -1 for no entries; -2 out of memory.
int render_reserve(RenderContext& context, int32_t entries);
// Selects the 16-ramp palette and writes it to the display.
void render_use_ramps16(RenderContext& context);
// Selects the 128-level palette and writes it to the display.
void render_use_ramp128(RenderContext& context);
// Clears the target to index 0.
void render_clear(RenderContext& context);
// Frees the draw list.
void render_release(RenderContext& context);
// Builds this frame's sorted draw list from the attached objects and the current transform.
void render_prepare(RenderContext& context);
// Draws the draw list into the target, farthest first.
void render_draw(RenderContext& context);

// The threads that render_prepare and render_draw share their work with, 1 to 64, started
// once here; 0 asks for the default, render_default_threads(). Every frame is the same
// with any number of threads. 0 on success; -1 when the system gives no more threads, and
// the frames are then drawn by the calling thread alone.
int render_set_threads(int count);
// The number of cores, at most 8: beyond that a 320x200 frame gains little.
int render_default_threads();
// The threads in use now; 1 until render_set_threads starts more.
int render_threads();
