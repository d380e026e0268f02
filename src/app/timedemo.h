#pragma once
// The timed demo: a recording played once through, unpaced, with the real time of every
// frame taken from the monotonic clock; at its end one line tells the frame rate and the
// spread of the frame times. The frames are the paced playback's: only the waiting goes.

#include <cstddef>
#include <cstdint>

struct TimedDemoStats {
  uint32_t frames = 0;
  double seconds = 0;
  double frames_per_second = 0;
  // Frame times in milliseconds; the median and the 99th percentile by nearest rank.
  double min_ms = 0, median_ms = 0, p99_ms = 0, max_ms = 0;
};

// Gets ready to time up to frames frames. Returns 0, or -1 out of memory.
int timedemo_begin(uint32_t frames);
// A frame begins now: the first starts the clock. Each frame ends when the next begins,
// unless it was cut short (a key that ends the run).
void timedemo_frame_begins();
// The frame was shown.
void timedemo_frame_ends();
// The frames shown so far and their spread.
TimedDemoStats timedemo_finish();
// The statistics of frame times given in nanoseconds (sorted in place).
TimedDemoStats timedemo_stats(uint64_t* frame_ns, uint32_t frames);
// "timedemo: N frames in S s: F frames/sec; frame time ms min/median/p99/max A/B/C/D".
int timedemo_format(const TimedDemoStats& stats, char* out, size_t size);
// Ends the run with the timed demo's line: the frame rate and status 0 when the recording
// played through, else "timedemo: stopped after N frames" and status 1.
[[noreturn]] void timedemo_exit(bool played_through);
