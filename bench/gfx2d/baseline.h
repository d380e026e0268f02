#pragma once
// Times an operation against a baseline in the same run: both loops run the same number
// of times, one after the other, and the ratio becomes the benchmark's counter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

// Runs op for every benchmark iteration and then baseline as often; sets counter name to
// op time / baseline time.
template <typename Op, typename Baseline>
void run_against(benchmark::State& state, const char* name, Op op, Baseline baseline) {
  using clock = std::chrono::steady_clock;
  int64_t runs = 0;
  const auto start = clock::now();
  for (auto _ : state) {
    op();
    ++runs;
  }
  const auto middle = clock::now();
  for (int64_t i = 0; i < runs; ++i) baseline();
  const auto end = clock::now();
  const double op_time = std::chrono::duration<double>(middle - start).count();
  const double base_time = std::chrono::duration<double>(end - middle).count();
  state.counters[name] = base_time > 0 ? op_time / base_time : 0;
}
