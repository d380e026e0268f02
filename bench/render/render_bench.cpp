// The frame pass (render_prepare, render_clear, render_draw) on generated tori of about
// 200 to 60,000 quads in each shading mode, against the floor of any frame in the same run:
// clearing one 64,000-byte picture and copying it once (memset + memcpy). The counter
// "vs_frame_copy" is the frame's time over the floor's; "ns_per_polygon" shows how the cost
// grows with the polygon count. The depth sort is also timed alone against std::sort.
//
// frame_pass_threads draws tori of 200 to 130,000 triangles with 1, 2, 4 and 8 threads;
// "speedup" is the one-thread time of the same frames, drawn in turn with the threaded
// ones in the same run, over the threaded time, and "cpu_vs_one_thread" the processor time
// of all threads over the one thread's. With OSMesa at hand, every row also draws the same
// mesh with the same turning view through Mesa's llvmpipe on as many threads:
// "llvmpipe_over_zolt" is its time over ZOLT's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "gfx2d/bitmap.h"
#include "llvmpipe.h"
#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/geometry.h"
#include "model/object.h"
#include "model/shading.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "torus.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  const float distance = static_cast<float>(object_view_distance(object));

  std::vector<uint8_t> source(64000, 1), copy(64000);
  float yaw = 0;
  int64_t frames = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    transform_place(object.transform, distance, yaw, 30.0f);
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

// Tori of `polygons` triangles in all and the frames they turn through. An object holds at
// most 65,535 polygons, so 130,000 are two tori side by side.
struct TurningTori {
  RenderContext& context;
  Object3D objects[2]{};
  int count = 1;
  Bitmap target{};
  float distance = 0, yaw = 0;

  TurningTori(RenderContext& c, int64_t polygons, uint16_t mode) : context(c) {
    // around x across vertices, twice as many triangles
    const struct {
      int64_t polygons;
      int tori, around, across;
    } shapes[] = {{200, 1, 10, 10},
                  {2000, 1, 40, 25},
                  {20000, 1, 200, 50},
                  {60000, 1, 300, 100},
                  {130000, 2, 325, 100}};
    int around = 10, across = 10;
    for (const auto& shape : shapes) {
      if (shape.polygons == polygons) {
        count = shape.tori;
        around = shape.around;
        across = shape.across;
      }
    }
    trig_tables_init();
    render_init(context);
    bitmap_alloc(target, 320, 200, 8, nullptr);
    render_set_viewport(context, 320, 200);
    context.target = &target;
    render_use_ramps16(context);
    for (int i = 0; i < count; ++i) {
      make_torus(objects[i], around, across, true);
      if (mode) object_set_flags(objects[i], mode);
      render_attach(context, objects[i]);
    }
    distance = static_cast<float>(std::max(objects[0].bbox_size[0], objects[0].bbox_size[1])) *
               static_cast<float>(count);
  }
  ~TurningTori() {
    for (int i = 0; i < count; ++i) {
      render_detach(context, objects[i]);
      object_free(&objects[i]);
    }
    render_release(context);
    bitmap_free(&target);
  }
  int32_t polygons() const {
    int32_t n = 0;
    for (int i = 0; i < count; ++i) n += objects[i].polygon_count;
    return n;
  }
  // Turns the tori 3 degrees on.
  void turn() {
    for (int i = 0; i < count; ++i) {
      const float side = count == 1 ? 0.0f : (i == 0 ? -0.3f : 0.3f) * distance;
      Transform* saved = current_transform;
      current_transform = &objects[i].transform;
      transform_identity();
      transform_translate(side, 0, distance);
      transform_rotate(yaw, 'y');
      transform_rotate(30.0f, 'x');
      current_transform = saved;
    }
    yaw += 3.0f;
  }
  void frame() {
    turn();
    render_prepare(context);
    render_clear(context);
    render_draw(context);
    benchmark::DoNotOptimize(target.pixels);
  }
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The whole frame pass on the calling thread (the pool stays started but idle).
constexpr RenderSplit ONE_THREAD = {INT64_MAX, 1, 1, INT32_MAX, 2, INT32_MAX, 64, 8};
constexpr int FRAMES_A_ROUND = 8;
constexpr int64_t LLVMPIPE_FRAMES = 400;

// The processor time of the whole process, every thread's.
double cpu_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

void turn_tori(void* tori) {
  static_cast<TurningTori*>(tori)->turn();
}

// Each iteration draws a round of frames with the threads, then the same frames on one
// thread, so that both see the same machine; the time is the threaded round's.
// "speedup" is the one-thread time over the threaded time, "cpu_vs_one_thread" the
// processor time the threads take over the one thread's for the same frames, and
// "llvmpipe_over_zolt" llvmpipe's time on as many threads for the same frames over ZOLT's.
void frame_pass_threads(benchmark::State& state) {
  const int64_t polygons = state.range(0);
  const auto mode = static_cast<uint16_t>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  static RenderContext context;
  TurningTori tori(context, polygons, mode);
  render_set_threads(threads);
  double threaded = 0, single = 0, threaded_cpu = 0, single_cpu = 0;
  int64_t rounds = 0;
  auto draw_round = [&](const RenderSplit& split, float yaw, double& cpu) {
    render_split = split;
    tori.yaw = yaw;
    const double cpu_start = cpu_seconds();
    const auto start = Clock::now();
    for (int f = 0; f < FRAMES_A_ROUND; ++f) tori.frame();
    const double seconds = seconds_since(start);
    cpu += cpu_seconds() - cpu_start;
    return seconds;
  };
  for (auto _ : state) {
    // The second drawing of the same frames finds warmer caches: the two take turns.
    const float yaw = tori.yaw;
    double round;
    if (rounds % 2 == 0) {
      round = draw_round(RENDER_SPLIT_DEFAULT, yaw, threaded_cpu);
      single += draw_round(ONE_THREAD, yaw, single_cpu);
    } else {
      single += draw_round(ONE_THREAD, yaw, single_cpu);
      round = draw_round(RENDER_SPLIT_DEFAULT, yaw, threaded_cpu);
    }
    threaded += round;
    state.SetIterationTime(round / FRAMES_A_ROUND);
    ++rounds;
  }
  render_split = RENDER_SPLIT_DEFAULT;
  const double frames = static_cast<double>(rounds) * FRAMES_A_ROUND;
  state.counters["polygons"] = tori.polygons();
  state.counters["drawn"] = context.draw_count;
  state.counters["speedup"] = threaded > 0 ? single / threaded : 0;
  state.counters["cpu_vs_one_thread"] = single_cpu > 0 ? threaded_cpu / single_cpu : 0;
  state.counters["ns_per_polygon"] = threaded * 1e9 / (frames * tori.polygons());
  // llvmpipe draws the first of the same frames, enough of them to time it: the ratio is of
  // the time a frame.
  tori.yaw = 0;
  const int64_t gl_frames = std::min<int64_t>(rounds * FRAMES_A_ROUND, LLVMPIPE_FRAMES);
  const double gl = llvmpipe_seconds(tori.objects, tori.count, mode != SHADING_LAMBERT, threads,
                                     gl_frames, turn_tori, &tori);
  if (gl > 0 && threaded > 0) {
    state.counters["llvmpipe_over_zolt"] =
        (gl / static_cast<double>(gl_frames)) / (threaded / frames);
  }
  render_set_threads(1);
}

void thread_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"polygons", "shading", "threads"});
  for (int64_t polygons : {200, 2000, 20000, 60000, 130000}) {
    for (int mode : {SHADING_LAMBERT, SHADING_GOURAUD, SHADING_PHONG}) {
      for (int threads : {1, 2, 4, 8}) b->Args({polygons, mode, threads});
    }
  }
}

BENCHMARK(frame_pass_threads)->Apply(thread_sizes)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The depth sort alone on the draw list of a turned torus, against std::sort of the same
// keys by depth ("vs_std_sort"); its own partitioning is what fixes the order of equal depths.
void depth_sort(benchmark::State& state) {
  trig_tables_init();
  static RenderContext context;
  render_init(context);
  render_set_viewport(context, 320, 200);
  Object3D object{};
  make_torus(object, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  render_attach(context, object);
  transform_place(object.transform, static_cast<float>(object.bbox_size[0]), 30.0f, 30.0f);
  render_prepare(context);  // sorted once; the unsorted order is rebuilt below
  std::vector<DrawListEntry> entered(context.draw_list, context.draw_list + context.draw_count);
  std::sort(entered.begin(), entered.end(),
            [](const DrawListEntry& a, const DrawListEntry& b) { return a.polygon < b.polygon; });
  std::vector<uint64_t> keys, work;
  for (size_t i = 0; i < entered.size(); ++i) {
    keys.push_back(depth_key(entered[i].depth, static_cast<uint32_t>(i)));
  }
  int64_t runs = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    work = keys;
    sort_keys(work.data(), static_cast<int32_t>(work.size()));
    benchmark::DoNotOptimize(work.data());
    ++runs;
  }
  const auto middle = Clock::now();
  for (int64_t i = 0; i < runs; ++i) {
    work = keys;
    std::sort(work.begin(), work.end(), [](uint64_t a, uint64_t b) { return a >> 32 < b >> 32; });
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
