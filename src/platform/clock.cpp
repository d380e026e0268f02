// The frame clock over the backend's monotonic time: hundredths of a second from
// program start, and a tick counter for other rates computed from the same source
// (no timer hardware to program here).
#include "platform/clock.h"

#include "platform/backend.h"
#include "platform/internal.h"

int32_t tick_rate = 0;
volatile uint32_t tick_count = 0;

namespace {
constexpr uint64_t NS = 1000000000ull;
constexpr uint64_t NS_PER_HUNDREDTH = 10000000ull;

uint64_t origin_ns = 0;       // program start
uint64_t tick_origin_ns = 0;  // set_tick_rate with a rate other than 100
bool counter_installed = false;

uint64_t elapsed_since(uint64_t origin) {
  uint64_t now = backend_current()->now_ns();
  return now > origin ? now - origin : 0;
}
}  // namespace

void clock_restart(bool keep_rate) {
  origin_ns = tick_origin_ns = backend_current()->now_ns();
  tick_count = 0;
  if (keep_rate) return;
  tick_rate = 0;
  counter_installed = false;
}

void set_tick_rate(int32_t rate) {
  tick_count = 0;
  tick_rate = rate;
  counter_installed = rate != DEFAULT_TICK_RATE;
  tick_origin_ns = backend_current()->now_ns();
}

uint64_t clock_now_ns() {
  return backend_current()->now_ns();
}

uint32_t clock_now() {
  return static_cast<uint32_t>(elapsed_since(origin_ns) / NS_PER_HUNDREDTH);
}

// A rate of 0 or below counts nothing.
uint32_t ticks_now() {
  if (tick_rate == DEFAULT_TICK_RATE) return clock_now();
  if (counter_installed && tick_rate > 0) {
    uint64_t t = elapsed_since(tick_origin_ns);
    uint64_t r = static_cast<uint64_t>(tick_rate);
    tick_count = static_cast<uint32_t>(t / NS * r + t % NS * r / NS);
  }
  return tick_count;
}

// Puts the clock back to hundredths of a second; nothing to do when no counter runs.
void timer_restore() {
  if (!counter_installed) return;
  counter_installed = false;
  tick_rate = DEFAULT_TICK_RATE;
}
