#pragma once
// A steady frame pacer: frame k is due at start + k * period, computed from the
// frame count rather than by adding rounded periods, so it does not drift. After a
// stall of more than one period it starts counting again from the present.

#include <cstdint>

struct Pacer {
  uint64_t start_ns = 0;
  uint64_t frames = 0;  // frames counted since start_ns
  bool running = false;
};

// For a frame that has just finished at now_ns: how long to sleep (0 when late) so that it
// ends on its due time at `rate` frames per second.
uint64_t pacer_step(Pacer* pacer, uint64_t now_ns, int rate);
