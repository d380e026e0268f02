// The page's frame against the desktop's: the frame pass (render_prepare, render_clear,
// render_draw) of a turning torus of 60,000 triangles on one thread, and the whole frame of
// the page (the frame pass, the picture through the palette into RGBA, and the page's
// present, which puts it into a canvas); then the import of a model from its mesh stream
// (import_stream.cpp). Built for the desktop and for the page; web/bench.mjs runs both in one
// go and prints the ratios. Prints one line per measure: NAME MICROSECONDS.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "gfx2d/bitmap.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/object.h"
#include "model/shading.h"
#include "platform/pixel_convert.h"
#include "render/render.h"
#include "render/torus.h"

// The page's present and its turn of the event loop (present_page.cpp), or nothing on the
// desktop (present_desktop.cpp).
void page_present(const uint32_t* rgba);
void page_yield();
// The import's measure (import_stream.cpp); false when the model could not be imported.
bool measure_import();

namespace {

using Clock = std::chrono::steady_clock;
constexpr int FRAMES = 40;  // a batch of frames timed together
constexpr int ROUNDS = 7;   // batches of each kind, taken in turn; the fastest counts

RenderContext context;
Bitmap target;
Object3D torus;
uint32_t lut[256];
uint32_t rgba[320 * 200];
float yaw = 0;

void frame_pass(float distance) {
  transform_place(torus.transform, distance, yaw, 30.0f);
  yaw += 3.0f;
  render_prepare(context);
  render_clear(context);
  render_draw(context);
}

void whole_frame(float distance) {
  frame_pass(distance);
  pixel_convert(target.pixels, 320, 200, lut, rgba, 320 * 4);
  page_present(rgba);
}

// The mean time of a frame of a batch, in microseconds.
double time_batch(void (*frame)(float), float distance) {
  page_yield();
  const auto start = Clock::now();
  for (int i = 0; i < FRAMES; ++i) frame(distance);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / FRAMES;
}

// The two measures in turn, so that a slow moment of the machine touches both alike; the
// fastest batch of each is its time (the one least disturbed).
void measure(int mode, float distance) {
  double pass = 1e300, whole = 1e300;
  time_batch(whole_frame, distance);  // warms the caches and the lookup up
  for (int round = 0; round < ROUNDS; ++round) {
    const double p = time_batch(frame_pass, distance);
    const double w = time_batch(whole_frame, distance);
    pass = p < pass ? p : pass;
    whole = w < whole ? w : whole;
  }
  std::printf("frame_pass_%d %.1f\nwhole_frame_%d %.1f\n", mode, pass, mode, whole);
}

}  // namespace

int main() {
  trig_tables_init();
  render_init(context);
  render_set_threads(1);
  if (bitmap_alloc(target, 320, 200, 8, nullptr) != 0) return 1;
  render_set_viewport(context, 320, 200);
  context.target = &target;
  make_torus(torus, 300, 100, true);
  render_use_ramps16(context);
  if (render_attach(context, torus) != 0) return 1;
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
  pixel_build_lut(palette, lut);
  const float distance = static_cast<float>(object_view_distance(torus));
  std::printf("polygons %d\n", torus.polygon_count);
  for (int mode : {SHADING_LAMBERT, SHADING_GOURAUD, SHADING_PHONG}) {
    object_clear_flags(torus, static_cast<uint16_t>(~POLY_SHADING_MASK));
    object_set_flags(torus, static_cast<uint16_t>(mode));
    measure(mode, distance);
  }
  render_detach(context, torus);
  object_free(&torus);
  bitmap_free(&target);
  return measure_import() ? 0 : 1;
}
