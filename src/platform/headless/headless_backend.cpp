// The headless backend: nothing is shown and no events arrive. Time is virtual: one
// frame time passes at each presented frame and 1/70 s at each retrace wait, so a run
// is repeatable to the byte. The clock counts units of 1/(7000 * fps) s, in which
// both steps are whole numbers.
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/internal.h"

namespace {
constexpr uint64_t NS = 1000000000ull;
constexpr uint64_t REFRESH_RATE = 70;

uint64_t fps = REFRESH_RATE;
uint64_t units = 0;

uint64_t units_per_second() {
  return 7000 * fps;
}

int init(const PlatformConfig&) {
  return 0;
}  // the run's start sets the frame time
void nothing() {}
void frame_done() {
  units += 7000;
}  // 1/fps s
void retrace_wait() {
  units += 100 * fps;
}  // 1/70 s
bool wait_event(int) {
  return false;
}
uint64_t now_ns() {
  uint64_t per = units_per_second();
  return units / per * NS + units % per * NS / per;
}

const Backend HEADLESS{"headless", init,         nothing, nothing,    nothing, nothing,
                       frame_done, retrace_wait, nothing, wait_event, now_ns,  nothing};
}  // namespace

const Backend* backend_headless() {
  return &HEADLESS;
}

void headless_configure(int frames_per_second) {
  fps = frames_per_second > 0 ? static_cast<uint64_t>(frames_per_second) : REFRESH_RATE;
  units = 0;
}

const uint8_t* headless_screen_pixels() {
  return display_video_memory();
}
const uint8_t* headless_palette() {
  return display_palette();
}
void headless_push_key(int code) {
  input_feed_key(code);
}
void headless_set_mouse(uint16_t buttons, int x, int y) {
  input_set_mouse(buttons, x, y);
}
void headless_advance_clock(uint32_t hundredths) {
  units += 70 * fps * hundredths;
}
