// The timed demo and GIF recording, headless and unpaced, each against a baseline measured
// in the same run:
// - the timed demo of the shipped DEMO.REC (the project's end-to-end benchmark): its frames
//   per second, and its whole frames against the frame pass alone on the same scenes;
// - encoding one of the demo's frames into a GIF against copying its 64000 bytes, at the
//   scales a recording uses (an encoder that keeps up with 50 GIF frames a second keeps
//   every frame the window shows);
// - the frame loop while the window is recorded against the frame loop alone: all that a
//   recording adds to a frame is one copy into the encoder's queue.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/app.h"
#include "app/frame_loop.h"
#include "app/recorder.h"
#include "app/timedemo.h"
#include "desktop/gif_capture.h"
#include "desktop/gif_write.h"
#include "desktop/run.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The folder the recordings go to, removed at the end.
struct ShotFolder {
  char path[32] = "/tmp/zolt-bench-XXXXXX";
  ShotFolder() {
    if (!mkdtemp(path)) std::abort();
  }
  ~ShotFolder() { std::filesystem::remove_all(path); }
};

// The viewer once, in its data directory, with the shipped demo ready to be timed.
void start_viewer() {
  static bool started = false;
  if (started) return;
  static ShotFolder shots;
  setenv("ZOLT_VIDEO", "headless", 1);
  setenv("ZOLT_FPS", "0", 1);
  setenv("ZOLT_MOUSE", "0", 1);
  setenv("ZOLT_SCREENSHOTS", shots.path, 1);
  if (chdir(ZOLT_RUN_DIR) != 0 || desktop_init() != 0) std::abort();
  static char demo[] = "DEMO.REC";
  Options options;
  options.timedemo = demo;
  app_start(options);
  started = true;
}

// Back to the start of the recording, to be played once more.
void rewind_demo() {
  recorder_stop();
  recorder_free();
  if (recorder_load("DEMO.REC") != 0) std::abort();
  loop_state.demo = DEMO_START;
  loop_state.play_once = true;
  loop_state.played_through = false;
}

void frame_pass() {
  render_prepare(scene);
  render_clear(scene);
  render_draw(scene);
  benchmark::DoNotOptimize(back_buffer.pixels[32000]);
}

void BM_TimedDemo(benchmark::State& state) {
  start_viewer();
  double whole = 0, pass = 0;
  long frames = 0;
  for (auto _ : state) {
    rewind_demo();
    for (;;) {
      const auto start = Clock::now();
      if (!run_frame(loop_state)) break;
      whole += seconds_since(start);
      const auto middle = Clock::now();
      frame_pass();
      pass += seconds_since(middle);
      ++frames;
    }
    if (!loop_state.played_through) state.SkipWithError("the demo did not play through");
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["frames_per_sec"] = whole > 0 ? frames / whole : 0;
  state.counters["frame_pass_per_sec"] = pass > 0 ? frames / pass : 0;
  state.counters["vs_frame_pass"] = pass > 0 ? whole / pass : 0;
}
BENCHMARK(BM_TimedDemo)->Unit(benchmark::kMillisecond)->Iterations(3);

// A frame of the demo, from the middle of its flight.
std::vector<uint8_t> demo_frame(std::vector<uint8_t>* palette) {
  start_viewer();
  rewind_demo();
  for (int i = 0; i < 1500 && run_frame(loop_state); ++i) {
  }
  palette->assign(display_palette(), display_palette() + 768);
  return std::vector<uint8_t>(display_video_memory(), display_video_memory() + 64000);
}

void BM_GifEncodeFrame(benchmark::State& state) {
  std::vector<uint8_t> palette;
  const std::vector<uint8_t> frame = demo_frame(&palette);
  const int scale = static_cast<int>(state.range(0));
  const GifAspect aspect = state.range(1) ? GifAspect::TALL : GifAspect::SQUARE;
  GifWriter writer;
  if (gif_writer_open(&writer, std::fopen("/dev/null", "wb"), scale, aspect) != 0) std::abort();
  std::vector<uint8_t> copy(64000);
  double encode = 0, copying = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (gif_writer_frame(&writer, frame.data(), palette.data(), 2) != 0)
      state.SkipWithError("write");
    encode += seconds_since(start);
    const auto middle = Clock::now();
    std::memcpy(copy.data(), frame.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copying += seconds_since(middle);
  }
  gif_writer_close(&writer);
  const double n = static_cast<double>(state.iterations());
  state.counters["encoded_per_sec"] = encode > 0 ? n / encode : 0;
  state.counters["vs_memcpy_64000"] = copying > 0 ? encode / copying : 0;
}
BENCHMARK(BM_GifEncodeFrame)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

// The same stretch of the demo with and without the window being recorded (Ctrl+Alt+F5).
void BM_FrameLoopRecording(benchmark::State& state) {
  constexpr int FRAMES = 300;
  start_viewer();
  double recording = 0, plain = 0;
  int64_t frames = 0;
  auto play = [](int count) {
    rewind_demo();
    loop_state.play_once = false;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) run_frame(loop_state);
    return seconds_since(start);
  };
  for (auto _ : state) {
    gif_capture_toggle(clock_now_ns());
    recording += play(FRAMES);
    gif_capture_toggle(clock_now_ns());
    plain += play(FRAMES);
    frames += FRAMES;
  }
  const double extra_us = (recording - plain) / static_cast<double>(frames) * 1e6;
  state.counters["recording_us_per_frame"] = recording / static_cast<double>(frames) * 1e6;
  state.counters["vs_not_recording"] = plain > 0 ? recording / plain : 0;
  // What recording adds, as a part of the 1/70 s a paced frame may take.
  state.counters["extra_of_paced_frame"] = extra_us / (1e6 / 70);
}
BENCHMARK(BM_FrameLoopRecording)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
