// The palette conversion of one 320x200 frame (what the window backend does at every
// present) against copying the frame's 64000 bytes, and against copying the 256000
// bytes the conversion writes, both measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/pixel_convert.h"

namespace {

constexpr int W = 320, H = 200, N = W * H;

struct Frame {
  std::vector<uint8_t> indices = std::vector<uint8_t>(N);
  std::vector<uint8_t> copy = std::vector<uint8_t>(4 * N);
  std::vector<uint32_t> out = std::vector<uint32_t>(N);
  uint32_t lut[256];
  Frame() {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7 % 64);
    pixel_build_lut(palette.data(), lut);
    uint32_t seed = 12345;
    for (uint8_t& p : indices) p = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  }
};

// Nanoseconds per call of f, over enough calls to be steady.
template <class F>
double time_per_call(F f) {
  using clock = std::chrono::steady_clock;
  const int calls = 2000;
  for (int i = 0; i < 100; ++i) f();
  auto start = clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double, std::nano>(clock::now() - start).count() / calls;
}

void BM_PaletteConvertFrame(benchmark::State& state) {
  Frame f;
  auto convert = [&] {
    pixel_convert(f.indices.data(), W, H, f.lut, f.out.data(), W * 4);
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  };
  auto copy_frame = [&] {
    std::memcpy(f.copy.data(), f.indices.data(), N);
    benchmark::DoNotOptimize(f.copy.data());
    benchmark::ClobberMemory();
  };
  auto copy_output = [&] {
    std::memcpy(f.copy.data(), f.out.data(), 4 * N);
    benchmark::DoNotOptimize(f.copy.data());
    benchmark::ClobberMemory();
  };
  for (auto _ : state) convert();
  double ns = time_per_call(convert);
  state.counters["ratio_to_memcpy_64000"] = ns / time_per_call(copy_frame);
  state.counters["ratio_to_memcpy_256000"] = ns / time_per_call(copy_output);
  state.SetBytesProcessed(state.iterations() * N);
}
BENCHMARK(BM_PaletteConvertFrame);

}  // namespace
