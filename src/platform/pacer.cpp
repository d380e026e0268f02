// Deadline-based frame pacing.
#include "platform/pacer.h"

namespace {
constexpr uint64_t NS = 1000000000ull;

uint64_t due(const Pacer& p, uint64_t frames, int rate) {
  uint64_t r = static_cast<uint64_t>(rate);
  // Whole seconds are split off so that the product stays small: frame 71 at rate 70 is due 1 s +
  // 14285714 ns after the start.
  return p.start_ns + frames / r * NS + frames % r * NS / r;
}
}  // namespace

uint64_t pacer_step(Pacer* pacer, uint64_t now_ns, int rate) {
  if (rate <= 0) return 0;
  if (!pacer->running) {
    *pacer = Pacer{now_ns, 0, true};
  }
  uint64_t next = due(*pacer, pacer->frames + 1, rate);
  uint64_t period = NS / static_cast<uint64_t>(rate);
  if (now_ns > next + period) {  // stalled (a dragged window, a load): count from now
    *pacer = Pacer{now_ns, 0, true};
    return 0;
  }
  // A frame late by up to one period still counts, so the following sleeps shorten to catch up.
  pacer->frames += 1;
  return now_ns < next ? next - now_ns : 0;
}
