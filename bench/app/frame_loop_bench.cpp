// The whole frame of the viewer (input, view, scene, texts, menu, pointer, present),
// headless and unpaced, against the frame pass alone on the same scene in the same run:
// everything around the scene must cost less than the scene itself (ratio below 2).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "app/app.h"
#include "app/frame_loop.h"
#include "desktop/run.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the viewer once, in its data directory, with the default object and no demo.
void start_viewer() {
  static bool started = false;
  if (started) return;
  setenv("ZOLT_VIDEO", "headless", 1);
  setenv("ZOLT_FPS", "0", 1);
  setenv("ZOLT_MOUSE", "0", 1);
  if (chdir(ZOLT_RUN_DIR) != 0 || desktop_init() != 0) std::abort();
  Options options;
  options.demo = false;
  app_start(options);
  loop_state.demo = DEMO_OFF;
  started = true;
}

void frame_pass() {
  render_prepare(scene);
  render_clear(scene);
  render_draw(scene);
  benchmark::DoNotOptimize(back_buffer.pixels[32000]);
}

void BM_WholeFrameAgainstFramePass(benchmark::State& state) {
  start_viewer();
  double whole = 0, pass = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!run_frame(loop_state)) state.SkipWithError("the frame loop ended");
    const auto middle = Clock::now();
    frame_pass();
    const auto end = Clock::now();
    whole += std::chrono::duration<double>(middle - start).count();
    pass += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["polygons"] = current_object.polygon_count;
  state.counters["frame_pass_us"] =
      benchmark::Counter(pass * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["vs_frame_pass"] = pass > 0 ? whole / pass : 0;
}
BENCHMARK(BM_WholeFrameAgainstFramePass)->Unit(benchmark::kMicrosecond);

}  // namespace
