#pragma once
// Frame-rate measurement over windows of 10 frames. Only the time between reading the
// input and presenting the frame is counted; the displayed rate is 10 frames over the
// summed time of the last complete window.

#include <cstdint>

constexpr int FRAME_WINDOW = 10;
constexpr int32_t FREEZE_BELOW = 100;  // fps_tenths under which an open menu freezes the scene

struct FrameRateMeter {
  uint16_t window_frame = 0;      // frame number inside the current window, 0..9
  int32_t window_ticks = 0;       // ticks spent inside the frames of the current window
  int32_t last_window_ticks = 0;  // window_ticks of the last complete window
};

// Start of a frame's measured time, at tick t.
void frame_rate_start(FrameRateMeter& meter, uint32_t t);
// End of a frame's measured time, at tick t; closes the window after its tenth frame.
void frame_rate_end(FrameRateMeter& meter, uint32_t t);
// Frames per second x 10 of the last complete window (the dividend itself while empty).
int32_t frame_rate_tenths(const FrameRateMeter& meter, int32_t rate);
