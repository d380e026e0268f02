// One frame of the About spin (a 200x100 picture turned by 30 degrees at natural size,
// clipped and texture-filled) against a plain bitmap_copy of the same picture in the same
// run. The counter "x_bitmap_copy" is the rotated frame's time divided by the copy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "gfx2d/bitmap.h"
#include "math3d/trig.h"
#include "ui/about.h"

namespace {

struct Scene {
  Bitmap target, picture;
  Scene() {
    trig_tables_init();
    bitmap_alloc(target, 320, 200, 8, nullptr);
    bitmap_alloc(picture, 200, 100, 8, nullptr);
    bitmap_clear(target);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) picture.rows[y][x] = static_cast<uint8_t>((x ^ y) | 1);
  }
  ~Scene() {
    bitmap_free(&target);
    bitmap_free(&picture);
  }
};

void BM_draw_rotated_30(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  Scene s;
  int64_t runs = 0;
  const auto start = clock::now();
  for (auto _ : state) {
    draw_rotated(s.target, s.picture, 160, 100, 128, 30.0f);
    benchmark::ClobberMemory();
    ++runs;
  }
  const auto middle = clock::now();
  for (int64_t i = 0; i < runs; ++i) {
    bitmap_copy(s.target, s.picture, 60, 50);
    benchmark::ClobberMemory();
  }
  const auto end = clock::now();
  const double rotated = std::chrono::duration<double>(middle - start).count();
  const double copied = std::chrono::duration<double>(end - middle).count();
  state.counters["x_bitmap_copy"] = copied > 0 ? rotated / copied : 0;
}
BENCHMARK(BM_draw_rotated_30);

}  // namespace
