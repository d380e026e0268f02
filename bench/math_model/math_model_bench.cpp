// Geometry preparation of a large object and the fixed-point vertex transform, each timed
// against a plain loop that only sums the same input arrays in the same run. The counter
// "vs_sum" is the operation's time divided by the summing loop's.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <span>
#include <vector>

#include "math3d/transform.h"
#include "math3d/trig.h"
#include "model/geometry.h"
#include "model/object.h"
#include "render/render_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A square grid of 245 x 245 quads (60,025) over 246 x 246 vertices. With bumps every quad
// is bent and split once; without, the grid is flat and nothing is split.
struct Grid {
  // Counts are cast to uint16_t in load, which bounds the side: 246 x 246 is 60,516 vertices and
  // fits, but a side of 255 would give 65,536, which wraps to 0.
  static constexpr int SIDE = 245;
  std::vector<Vec3d> points;
  std::vector<Polygon> polygons;

  explicit Grid(bool bumpy) {
    uint32_t seed = 12345;
    for (int y = 0; y <= SIDE; ++y)
      for (int x = 0; x <= SIDE; ++x) {
        // A fixed seed gives the same bumps in every run. The top 8 bits, 0 to 255, become heights
        // from 0 to 15.9375, against a grid spacing of 10.
        seed = seed * 1664525u + 1013904223u;
        const double height = bumpy ? static_cast<double>(seed >> 24) / 16.0 : 0.0;
        points.push_back({x * 10.0, y * 10.0, height});
      }
    for (int y = 0; y < SIDE; ++y)
      for (int x = 0; x < SIDE; ++x) {
        Polygon p{};
        const int v = y * (SIDE + 1) + x;
        // The corners run around the quad, with 246 vertices to a row: quad 0 is 0, 1, 247, 246.
        // Swapping the last two would make its outline cross itself.
        const int corners[4] = {v, v + 1, v + SIDE + 2, v + SIDE + 1};
        for (int c : corners) p.indices[p.vertex_count++] = static_cast<uint16_t>(c);
        p.colour = 3;
        polygons.push_back(p);
      }
  }

  // Loads the grid into object as a loader leaves it.
  void load(Object3D& object, std::vector<Vec3d>& work) const {
    // The object may still hold the arrays of the previous iteration, so they are freed before the
    // reset.
    object_free(&object);
    object_reset(object);
    object_reserve_vertices(object, static_cast<uint16_t>(points.size()));
    object_reserve_polygons(object, static_cast<uint16_t>(polygons.size()));
    object.vertex_count = static_cast<int32_t>(points.size());
    object.polygon_count = static_cast<int32_t>(polygons.size());
    std::memcpy(static_cast<void*>(object.polygons), polygons.data(),
                polygons.size() * sizeof(Polygon));
    // The copied polygons come from the grid, which sets no owner, so each one is pointed at this
    // object after the copy.
    for (Polygon& p : std::span(object.polygons, polygons.size())) p.object = &object;
    // One past the last polygon, not the last one itself.
    object.last_polygon = object.polygons + object.polygon_count;
    // A fresh copy of the coordinates, since the geometry calls work on this array and the grid
    // must stay unchanged for the next load.
    work = points;
  }

  // The baseline: one pass over the same arrays, summing them.
  double sum() const {
    double total = 0;
    for (const Vec3d& p : points) total += p.x + p.y + p.z;
    for (const Polygon& p : polygons)
      for (int k = 0; k < p.vertex_count; ++k) total += p.indices[k];
    return total;
  }
};

// Times splitting and normals together. The loading and the summing stay outside the reported
// time, which is why the benchmarks using this are registered with UseManualTime.
void prepare_geometry(benchmark::State& state, bool bumpy, bool insert) {
  const Grid grid(bumpy);
  Object3D object{};
  std::vector<Vec3d> work;
  double op_seconds = 0, sum_seconds = 0;
  int32_t splits = 0;
  for (auto _ : state) {
    // Splitting changes the object, so every iteration needs the unsplit grid again; otherwise
    // later iterations would measure different work.
    grid.load(object, work);
    auto start = Clock::now();
    splits = split_bad_polygons(object, work.data(), insert);
    // Normals come after the split so that they are computed for the polygons as they stand once
    // divided.
    compute_normals(object, work.data());
    const double op = seconds_since(start);
    start = Clock::now();
    benchmark::DoNotOptimize(grid.sum());
    sum_seconds += seconds_since(start);
    op_seconds += op;
    state.SetIterationTime(op);
  }
  object_free(&object);
  // The count from the last iteration, not a total; each iteration starts from the same grid.
  state.counters["splits"] = splits;
  // Both totals cover the same iterations, so their quotient is the ratio per iteration.
  state.counters["vs_sum"] = op_seconds / sum_seconds;
}

void BM_PrepareBumpyGridInserting(benchmark::State& state) {
  prepare_geometry(state, true, true);
}
void BM_PrepareBumpyGridAppending(benchmark::State& state) {
  prepare_geometry(state, true, false);
}
void BM_PrepareFlatGrid(benchmark::State& state) {
  prepare_geometry(state, false, true);
}
BENCHMARK(BM_PrepareBumpyGridInserting)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareBumpyGridAppending)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareFlatGrid)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TransformPoints(benchmark::State& state) {
  constexpr int COUNT = 65535;
  std::vector<std::array<int32_t, 3>> in(COUNT), out(COUNT);
  uint32_t seed = 99;
  for (auto& p : in)
    for (int32_t& c : p) {
      seed = seed * 1664525u + 1013904223u;
      // The top 12 bits give 0 to 4095, shifted to -2048 to 2047, so the coordinates have both
      // signs.
      c = static_cast<int32_t>(seed >> 20) - 2048;
    }
  trig_tables_init();
  // Paired with the pop after the loop, so the rotations and translation set here do not carry
  // over into whatever runs next.
  transform_push();
  transform_rotate(30.0f, 'y');
  transform_rotate(-20.0f, 'x');
  transform_translate(0.0f, 0.0f, 5000.0f);
  // A std::array of three int32_t is laid out like a plain int32_t[3], so the vectors' storage can
  // be passed as rows without copying.
  const auto* src = reinterpret_cast<const int32_t(*)[3]>(in.data());
  auto* dst = reinterpret_cast<int32_t(*)[3]>(out.data());
  double op_seconds = 0, sum_seconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    transform_points(dst, src, COUNT);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the results as used before the clock is read, so the writes cannot
    // be dropped.
    benchmark::ClobberMemory();
    const double op = seconds_since(start);
    start = Clock::now();
    int64_t total = 0;
    for (const auto& p : in) total += static_cast<int64_t>(p[0]) + p[1] + p[2];
    benchmark::DoNotOptimize(total);
    sum_seconds += seconds_since(start);
    op_seconds += op;
    // Only the transform is reported; the sum enters solely through the counter.
    state.SetIterationTime(op);
  }
  transform_pop();
  state.counters["vs_sum"] = op_seconds / sum_seconds;
}
BENCHMARK(BM_TransformPoints)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
