#pragma once
// The frame clock. clock_now counts hundredths of a second from program start;
// ticks_now counts ticks at the rate chosen by set_tick_rate (100 in the program).

#include <cstdint>

constexpr int32_t DEFAULT_TICK_RATE = 100;

extern int32_t tick_rate;             // ticks per second chosen by set_tick_rate
extern volatile uint32_t tick_count;  // ticks counted since set_tick_rate (rates other than 100)

void set_tick_rate(int32_t rate);
uint32_t ticks_now();
uint32_t clock_now();
// The backend's monotonic time in nanoseconds (virtual when headless).
uint64_t clock_now_ns();
void timer_restore();
