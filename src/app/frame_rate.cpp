// Frame-rate windows: the ticks of ten frames summed, start subtracted and end added.
#include "app/frame_rate.h"

// Sums ten frame times in one running total; the start call advances the frame number, so the end
// call finds 0 after the tenth frame.
void frame_rate_start(FrameRateMeter& meter, uint32_t t) {
  if (meter.window_frame == 0) {
    meter.window_ticks = -static_cast<int32_t>(t);
  } else {
    meter.window_ticks -= static_cast<int32_t>(t);
  }
  meter.window_frame = static_cast<uint16_t>(meter.window_frame + 1);
  if (meter.window_frame == FRAME_WINDOW) meter.window_frame = 0;
}

void frame_rate_end(FrameRateMeter& meter, uint32_t t) {
  meter.window_ticks += static_cast<int32_t>(t);
  if (meter.window_frame == 0) meter.last_window_ticks = meter.window_ticks;
}

int32_t frame_rate_tenths(const FrameRateMeter& meter, int32_t rate) {
  // At 100 ticks a second this is 10000; a window of 200 ticks gives 50, shown as 5.0.
  const int32_t dividend = FRAME_WINDOW * 10 * rate;
  if (meter.last_window_ticks == 0) return dividend;
  return dividend / meter.last_window_ticks;
}
