// The frame pass (render_prepare, render_clear, render_draw) on generated tori of about
// 200 to 60,000 quads in each shading mode, against the floor of any frame in the same run:
// clearing one 64,000-byte picture and copying it once (memset + memcpy). The counter
// "vs_frame_copy" is the frame's time over the floor's; "ns_per_polygon" shows how the cost
// grows with the polygon count. The depth sort is also timed alone against std::sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx2d/bitmap.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/geometry.h"
#include "model/object.h"
#include "model/shading.h"
#include "render/render.h"
#include "render/render_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

// A torus of around x across quads, prepared as a loader leaves an object.
void make_torus(Object3D& object, int around, int across) {
  object_reset(object);
  const int vertices = around * across;
  object_reserve_vertices(object, static_cast<uint16_t>(vertices));
  object_reserve_polygons(object, static_cast<uint16_t>(vertices));
  std::vector<Vec3d> points;
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      const double a = i * 6.283185307179586 / around, b = j * 6.283185307179586 / across;
      const double r = 3 + std::cos(b);
      points.push_back({r * std::cos(a), std::sin(b), r * std::sin(a)});
    }
  }
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < across; ++j) {
      Polygon& p = object.polygons[i * across + j];
      p = Polygon{};
      p.object = &object;
      const int i1 = (i + 1) % around, j1 = (j + 1) % across;
      const int corners[4] = {i * across + j, i * across + j1, i1 * across + j1, i1 * across + j};
      for (int c : corners) p.indices[p.vertex_count++] = static_cast<uint16_t>(c);
      p.colour = static_cast<int16_t>(1 + (i + j) % 15);
    }
  }
  object.vertex_count = vertices;
  object.polygon_count = vertices;
  object.last_polygon = object.polygons + vertices;
  split_bad_polygons(object, points.data(), true);
  compute_normals(object, points.data());
  object_compute_bounds(object);
}

void frame_pass(benchmark::State& state) {
  const int around = static_cast<int>(state.range(0)), across = static_cast<int>(state.range(1));
  const auto mode = static_cast<uint16_t>(state.range(2));
  trig_tables_init();
  static RenderContext context;
  render_init(context);
  Bitmap target;
  bitmap_alloc(target, 320, 200, 8, nullptr);
  render_set_viewport(context, 320, 200);
  context.target = &target;
  Object3D object{};
  make_torus(object, around, across);
  if (mode) object_set_flags(object, mode);
  render_use_ramps16(context);
  render_attach(context, object);
  const float distance = static_cast<float>(std::max(object.bbox_size[0], object.bbox_size[1]));

  std::vector<uint8_t> source(64000, 1), copy(64000);
  float yaw = 0;
  int64_t frames = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    Transform* saved = current_transform;
    current_transform = &object.transform;
    transform_identity();
    transform_translate(0, 0, distance);
    transform_rotate(yaw, 'y');
    transform_rotate(30.0f, 'x');
    current_transform = saved;
    yaw += 3.0f;
    render_prepare(context);
    render_clear(context);
    render_draw(context);
    benchmark::DoNotOptimize(target.pixels);
    ++frames;
  }
  const auto middle = Clock::now();
  for (int64_t i = 0; i < frames; ++i) {
    std::memset(source.data(), static_cast<int>(i), source.size());
    std::memcpy(copy.data(), source.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  const auto end = Clock::now();
  const double frame_time = std::chrono::duration<double>(middle - start).count();
  const double floor_time = std::chrono::duration<double>(end - middle).count();
  state.counters["polygons"] = object.polygon_count;
  state.counters["drawn"] = context.draw_count;
  state.counters["vs_frame_copy"] = floor_time > 0 ? frame_time / floor_time : 0;
  state.counters["ns_per_polygon"] =
      frame_time * 1e9 / (static_cast<double>(frames) * object.polygon_count);
  render_detach(context, object);
  render_release(context);
  object_free(&object);
  bitmap_free(&target);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"around", "across", "shading"});
  for (int mode : {SHADING_LAMBERT, SHADING_GOURAUD, SHADING_PHONG}) {
    b->Args({20, 10, mode});
    b->Args({50, 40, mode});
    b->Args({200, 100, mode});
    b->Args({300, 200, mode});
  }
}

BENCHMARK(frame_pass)->Apply(sizes)->Unit(benchmark::kMicrosecond);

// The depth sort alone on the draw list of a turned torus, against std::sort of the same
// entries ("vs_std_sort"); its own partitioning is what fixes the order of equal depths.
void depth_sort(benchmark::State& state) {
  trig_tables_init();
  static RenderContext context;
  render_init(context);
  render_set_viewport(context, 320, 200);
  Object3D object{};
  make_torus(object, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  render_attach(context, object);
  Transform* saved = current_transform;
  current_transform = &object.transform;
  transform_identity();
  transform_translate(0, 0, static_cast<float>(object.bbox_size[0]));
  transform_rotate(30.0f, 'y');
  transform_rotate(30.0f, 'x');
  current_transform = saved;
  render_prepare(context);  // sorted once; the unsorted order is rebuilt below
  std::vector<DrawListEntry> entered(context.draw_list, context.draw_list + context.draw_count);
  std::sort(entered.begin(), entered.end(),
            [](const DrawListEntry& a, const DrawListEntry& b) { return a.polygon < b.polygon; });
  std::vector<DrawListEntry> work(entered.size());
  int64_t runs = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    work = entered;
    sort_draw_list(work.data(), static_cast<int32_t>(work.size()));
    benchmark::DoNotOptimize(work.data());
    ++runs;
  }
  const auto middle = Clock::now();
  for (int64_t i = 0; i < runs; ++i) {
    work = entered;
    std::sort(work.begin(), work.end(),
              [](const DrawListEntry& a, const DrawListEntry& b) { return a.depth < b.depth; });
    benchmark::DoNotOptimize(work.data());
  }
  const auto end = Clock::now();
  state.counters["entries"] = static_cast<double>(entered.size());
  state.counters["vs_std_sort"] = std::chrono::duration<double>(middle - start).count() /
                                  std::chrono::duration<double>(end - middle).count();
  render_detach(context, object);
  render_release(context);
  object_free(&object);
}

BENCHMARK(depth_sort)->Args({50, 40})->Args({300, 200})->Unit(benchmark::kMicrosecond);

}  // namespace
