// Frame times of the timed demo and their statistics.
#include "app/timedemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/app.h"
#include "platform/mem.h"

namespace {

struct TimedDemo {
  uint64_t* starts = nullptr;  // frame i began at starts[i] and ended at starts[i + 1]; null
                               // when nothing is timed
  uint32_t capacity = 0;
  uint32_t count = 0;
};

TimedDemo timed;

uint64_t now_ns() {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count());
}

// The value at a nearest rank of a sorted list: the smallest with at least percent of the
// values at or below it.
uint64_t rank(const uint64_t* sorted, uint32_t n, uint64_t percent) {
  uint64_t r = (percent * n + 99) / 100;
  return sorted[r < 1 ? 0 : r - 1];
}

}  // namespace

int timedemo_begin(uint32_t frames) {
  mem_free(timed.starts);
  timed = TimedDemo{};
  // One more mark than frames: the end of the last frame.
  timed.starts = static_cast<uint64_t*>(mem_calloc(static_cast<size_t>(frames) + 1, 8));
  if (!timed.starts) return -1;
  timed.capacity = frames + 1;
  return 0;
}

void timedemo_frame_begins() {
  if (timed.starts && timed.count == 0) timed.starts[timed.count++] = now_ns();
}

void timedemo_frame_ends() {
  if (timed.starts && timed.count < timed.capacity) timed.starts[timed.count++] = now_ns();
}

TimedDemoStats timedemo_finish() {
  TimedDemoStats stats;
  if (!timed.starts) return stats;
  uint32_t frames = timed.count ? timed.count - 1 : 0;
  for (uint32_t i = 0; i < frames; ++i) timed.starts[i] = timed.starts[i + 1] - timed.starts[i];
  stats = timedemo_stats(timed.starts, frames);
  mem_free(timed.starts);
  timed = TimedDemo{};
  return stats;
}

TimedDemoStats timedemo_stats(uint64_t* frame_ns, uint32_t frames) {
  TimedDemoStats s;
  s.frames = frames;
  if (frames == 0) return s;
  uint64_t total = 0;
  for (uint32_t i = 0; i < frames; ++i) total += frame_ns[i];
  std::sort(frame_ns, frame_ns + frames);
  s.seconds = total / 1e9;
  s.frames_per_second = total ? frames / s.seconds : 0;
  s.min_ms = frame_ns[0] / 1e6;
  s.median_ms = rank(frame_ns, frames, 50) / 1e6;
  s.p99_ms = rank(frame_ns, frames, 99) / 1e6;
  s.max_ms = frame_ns[frames - 1] / 1e6;
  return s;
}

int timedemo_format(const TimedDemoStats& s, char* out, size_t size) {
  return std::snprintf(out, size,
                       "timedemo: %u frames in %.3f s: %.1f frames/sec; frame time ms "
                       "min/median/p99/max %.3f/%.3f/%.3f/%.3f",
                       static_cast<unsigned>(s.frames), s.seconds, s.frames_per_second, s.min_ms,
                       s.median_ms, s.p99_ms, s.max_ms);
}

void timedemo_exit(bool played_through) {
  const TimedDemoStats stats = timedemo_finish();
  char line[256];
  if (played_through) {
    timedemo_format(stats, line, sizeof line);
    app_exit(0, line);
  }
  std::snprintf(line, sizeof line, "timedemo: stopped after %u frames",
                static_cast<unsigned>(stats.frames));
  app_exit(1, line);
}
