// The render context: construction, viewport, attaching objects, the draw list's storage,
// palette selection, clearing the target and release.

#include <cstring>

#include "gfx2d/bitmap.h"
#include "platform/display.h"
#include "platform/mem.h"
#include "render/render_internal.h"
#include "render/thread_pool.h"

// Sets up a render context and manages what it holds. render_init must come first, and on a
// context already in use it would zero the draw list pointer without freeing the block. Attaching
// and detaching objects resize the draw list so that its capacity follows the sum of the objects'
// polygon capacities. The palette chosen here also gives the Phong fills their number of shade
// levels, and the thread functions size the worker pool that drawing runs on.
void render_init(RenderContext& context) {
  std::memset(&context, 0, sizeof context);
  // transform_identity takes no argument and works on the shared current_transform, so that is
  // pointed at the view transform for the call and then restored.
  Transform* saved = current_transform;
  current_transform = &context.view_transform;
  transform_identity();
  current_transform = saved;
  shade_palette_build_ramps16(context.palette_ramps16);
  shade_palette_build_ramp128(context.palette_ramp128);
}

// Sizes are kept with 4 fraction bits in 16 bits, so a side must stay below 2048. For 320x200 the
// view is 5120x3200, its centre (2560, 1600) and the focal factors 2844 and 2285.
void render_set_viewport(RenderContext& context, int16_t width, int16_t height) {
  context.view_width = static_cast<int16_t>(static_cast<int32_t>(width * 16.0));
  context.view_height = static_cast<int16_t>(static_cast<int32_t>(height * 16.0));
  context.view_centre_x = static_cast<int16_t>(context.view_width >> 1);
  context.view_centre_y = static_cast<int16_t>(context.view_height >> 1);
  // The projection factors give a 4:3 picture with the 320x200 pixels 1.2 times as tall as wide.
  context.focal_x = static_cast<int16_t>(static_cast<int32_t>(width * 16.0 * 0.5555555555555555));
  context.focal_y = static_cast<int16_t>(static_cast<int32_t>(height * 16.0 * 0.7142857142857143));
}

// Resizes the block only; draw_capacity is left to the caller. On failure the old block stays
// valid and in place.
int render_reserve(RenderContext& context, int32_t entries) {
  if (entries <= 0) return -1;
  if (static_cast<uint64_t>(entries) > SIZE_MAX / DRAW_BYTES_PER_ENTRY) return -2;
  // The sort's keys and the entries as entered share the block (draw_keys, draw_entered).
  void* grown = mem_realloc(context.draw_list, DRAW_BYTES_PER_ENTRY * static_cast<size_t>(entries));
  if (!grown) return -2;
  context.draw_list = static_cast<DrawListEntry*>(grown);
  return 0;
}

int render_attach(RenderContext& context, Object3D& object) {
  if (context.object_count >= MAX_SCENE_OBJECTS) return -1;
  const int64_t capacity = int64_t{context.draw_capacity} + object.polygon_capacity;
  if (capacity > INT32_MAX) return -1;
  // Reserving comes before any change to the context, so a failure leaves the object unattached
  // and the counts as they were.
  if (render_reserve(context, static_cast<int32_t>(capacity)) != 0) return -1;
  context.draw_capacity = static_cast<int32_t>(capacity);
  context.objects[context.object_count++] = &object;
  object.scene = &context;
  // A vertex that has never been projected has the screen point (0, 0).
  if (object.screen_points && object.vertex_capacity > 0) {
    std::memset(object.screen_points, 0, sizeof(int32_t[2]) * object.vertex_capacity);
  }
  return 0;
}

// An object that is not attached is no error and changes nothing.
int render_detach(RenderContext& context, Object3D& object) {
  int16_t at = 0;
  while (at < context.object_count && context.objects[at] != &object) ++at;
  if (at == context.object_count) return 0;
  const int32_t capacity = context.draw_capacity - object.polygon_capacity;
  // render_reserve refuses zero entries, so an emptied list is freed here instead.
  if (capacity != 0) {
    render_reserve(context, capacity);  // a failed shrink keeps the larger buffer
  } else if (context.draw_list) {
    mem_free(context.draw_list);
    context.draw_list = nullptr;
  }
  context.draw_capacity = capacity;
  --context.object_count;
  // Closing the gap keeps the remaining objects in order.
  for (int16_t i = at; i < context.object_count; ++i) context.objects[i] = context.objects[i + 1];
  context.objects[context.object_count] = nullptr;
  return 0;
}

static void use_palette(RenderContext& context, ShadePalette& palette) {
  context.active_palette = &palette;
  palette_write(palette.rgb, 0, PALETTE_ENTRIES);
  context.palette_active = 1;
}

void render_use_ramps16(RenderContext& context) {
  use_palette(context, context.palette_ramps16);
}

void render_use_ramp128(RenderContext& context) {
  use_palette(context, context.palette_ramp128);
}

void render_clear(RenderContext& context) {
  if (context.target) bitmap_clear(*context.target);
}

// Frees the draw list alone; attached objects stay with their owner. The null pointer makes a
// second call harmless.
void render_release(RenderContext& context) {
  if (context.draw_list) {
    mem_free(context.draw_list);
    context.draw_list = nullptr;
  }
}

RenderSplit render_split = RENDER_SPLIT_DEFAULT;

int render_default_threads() {
  const int cores = thread_pool_cores();
  if (cores == 0) return 1;  // unknown
  return cores < 8 ? cores : 8;
}

// Zero or less asks for the default, at most 8; an unchanged size leaves the running pool alone.
int render_set_threads(int count) {
  if (count <= 0) count = render_default_threads();
  if (count == thread_pool_size()) return 0;
  return thread_pool_start(count);
}

int render_threads() {
  return thread_pool_size();
}
