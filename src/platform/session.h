#pragma once
// The platform layer's start-up and the hooks of a run: the backend (sdl or headless) with
// its pacing, scripted input, the frame count and the frame limit, and the message box's
// pictures told apart from the frames'.

#include <cstdint>

#include "platform/platform_config.h"

// Prepares the chosen backend, before any window or console state changes, and loads the
// scripted input. Returns 0, or -1 after printing one line that names the problem (a
// script that cannot be read, or no display for the sdl backend).
int platform_start(const PlatformConfig& config);
// Ends the run: the hooks' run_ending first, then the backend is released (the window
// closes) and the hooks are removed. Safe to call twice.
void platform_shutdown();

// Called by the frame loop at the top of every pass; returns that frame's number,
// counted from 0. Applies the scripted input of the frame and queues Escape once the
// frame limit has run.
uint32_t platform_frame_begin();
// A message box's picture is shown apart from its frame's. From begin to end, a present
// is not the frame's: the box is reported once, at the first retrace wait after it was
// presented, as it looks while it waits (its background already red). The frame's own
// present is reported as every frame's.
void platform_message_box_begin();
void platform_message_box_end();
// True when the headless backend is in use.
bool platform_headless();
// True when the run's time is the headless backend's virtual clock: headless runs, and the
// page's with ?video=headless. Such runs wait for what takes time in the world (a model's
// reader), so that their frames are the same every time.
bool platform_virtual_clock();
