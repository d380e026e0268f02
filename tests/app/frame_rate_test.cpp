// Frame-rate windows of 10 frames.
#include "app/frame_rate.h"

#include <gtest/gtest.h>

namespace {

// Runs one window of 10 frames in which each frame spends the given ticks.
void run_window(FrameRateMeter& meter, uint32_t& clock, uint32_t ticks_per_frame,
                uint32_t gap_between_frames) {
  for (int i = 0; i < FRAME_WINDOW; ++i) {
    clock += gap_between_frames;  // time outside the measured part of the frame
    frame_rate_start(meter, clock);
    clock += ticks_per_frame;
    frame_rate_end(meter, clock);
  }
}

TEST(FrameRate, EmptyWindowShowsTheDividend) {
  FrameRateMeter meter;
  EXPECT_EQ(frame_rate_tenths(meter, 100), 10000);  // drawn as 1000.0
  uint32_t clock = 500;
  for (int i = 0; i < FRAME_WINDOW - 1; ++i) {
    frame_rate_start(meter, clock);
    frame_rate_end(meter, clock += 3);
  }
  EXPECT_EQ(frame_rate_tenths(meter, 100), 10000) << "no window is complete before frame 10";
}

TEST(FrameRate, WindowsOfTenFrames) {
  struct Case {
    uint32_t window_ticks;
    int32_t tenths;
  };
  const Case cases[] = {{0, 10000}, {50, 200}, {100, 100}, {101, 99}, {1000, 10}};
  for (const Case& c : cases) {
    FrameRateMeter meter;
    uint32_t clock = 12345;
    // Spread the window's ticks over its frames; the gaps between frames never count.
    for (int i = 0; i < FRAME_WINDOW; ++i) {
      clock += 7;
      frame_rate_start(meter, clock);
      clock += c.window_ticks / FRAME_WINDOW + (i < static_cast<int>(c.window_ticks % 10) ? 1 : 0);
      frame_rate_end(meter, clock);
    }
    EXPECT_EQ(meter.last_window_ticks, static_cast<int32_t>(c.window_ticks));
    EXPECT_EQ(frame_rate_tenths(meter, 100), c.tenths) << c.window_ticks << " ticks";
  }
}

TEST(FrameRate, OnlyCompleteWindowsAreShown) {
  FrameRateMeter meter;
  uint32_t clock = 0;
  run_window(meter, clock, 5, 2);
  EXPECT_EQ(frame_rate_tenths(meter, 100), 200);
  // Half of a slower window leaves the last complete one on show.
  for (int i = 0; i < 5; ++i) {
    frame_rate_start(meter, clock);
    frame_rate_end(meter, clock += 50);
  }
  EXPECT_EQ(frame_rate_tenths(meter, 100), 200);
  run_window(meter, clock, 0, 0);  // finishes the slow window: 250 + 5 * 0 ticks
  EXPECT_EQ(meter.last_window_ticks, 250);
}

}  // namespace
