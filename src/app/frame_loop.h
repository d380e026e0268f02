#pragma once
// The frame loop: one pass reads the pointer, handles one key, moves the view, composes
// the frame (scene or frozen backdrop, cockpit, texts, menu, About effect, pointer) and
// presents it. Its state machines (demo, backdrop) are plain data here so tests can
// drive them.

#include <cstdint>

#include "app/frame_rate.h"
#include "app/options.h"
#include "ui/about.h"

enum DemoState : uint8_t { DEMO_OFF = 0, DEMO_START = 1, DEMO_PLAYING = 2 };
enum BackdropState : uint8_t { BACKDROP_LIVE = 0, BACKDROP_FROZEN = 1, BACKDROP_REFRESH = 2 };

struct FrameLoopState {
  DemoState demo = DEMO_OFF;
  BackdropState backdrop = BACKDROP_LIVE;
  int32_t highlight_index = -1;
  int16_t saved_colour = 0;
  AboutEffect about_effect = {};
  FrameRateMeter meter;
  int32_t fps_tenths = 0;
  bool play_once = false;       // the timed demo: the loop ends with the recording
  bool played_through = false;  // it did (not stopped by a key or a click)
  bool scan_code_next = false;  // a 0 was read: the next code is a key's scan code
};

extern FrameLoopState loop_state;

// The frame's pointer state (x already halved to 0..319), read by the menu callbacks.
extern uint8_t pointer_buttons;
extern int16_t pointer_x;
extern int16_t pointer_y;

// Brings the system up in its fixed order; stops the program on any failure.
void app_start(const Options& options);
// Runs frames until Escape or Quit.
void run_frame_loop();
// One pass of the loop; false when the loop must end.
bool run_frame(FrameLoopState& state);

// The backdrop after the scene was saved for freezing: frozen below 10 frames a second.
BackdropState backdrop_after_save(int32_t fps_tenths);
// 'x' (forward) and 'z' (backward) polygon highlight on the current object.
void highlight_step(FrameLoopState& state, bool forward);
// Runs one menu command; returns false when the loop must end.
bool run_command(FrameLoopState& state, int32_t item, int32_t sub);
