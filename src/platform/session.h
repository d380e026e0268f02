#pragma once
// The platform layer's start-up and the hooks of a run: backend choice (ZOLT_VIDEO),
// pacing (ZOLT_FPS), scripted input (ZOLT_INPUT), frame capture (ZOLT_CAPTURE,
// ZOLT_CAPTURE_EVERY), the frame log (ZOLT_FRAMELOG) and the frame limit (ZOLT_FRAMES).

#include <cstdint>

struct PlatformConfig;

// Reads the environment and prepares the chosen backend, before any window or console
// state changes. Returns 0, or -1 after printing one line that names the problem
// (an invalid variable value with what it accepts, or no display for the sdl backend).
int platform_init();
// The same with settings already gathered (the settings file, the environment and the
// command line laid over one another).
int platform_start(const PlatformConfig& config);
// Releases the backend (closes the window, flushes the frame log). Safe to call twice.
void platform_shutdown();

// Called by the frame loop at the top of every pass; returns that frame's number,
// counted from 0. Applies the scripted input of the frame and queues Escape once
// ZOLT_FRAMES frames have run.
uint32_t platform_frame_begin();
// Text that the frame log appends to the lines of the frames presented from now on (the
// view state), until it is set again.
void platform_set_frame_note(const char* text);
// A message box's picture is recorded apart from its frame's. From begin to end, a present
// is not the frame's: the box is recorded once, at the first retrace wait after it was
// presented, as it looks while it waits (its background already red), with a frame log
// line whose note is "message box" and a capture named as the frame's with "-box" before
// the extension. The frame's own present keeps its line and its file.
void platform_message_box_begin();
void platform_message_box_end();
// True when ZOLT_FRAMELOG is being written, so callers can skip composing notes otherwise.
bool platform_frame_log_open();
// True when the headless backend is in use.
bool platform_headless();
// The threads the renderer may draw with (ZOLT_THREADS, --threads; 0: the default).
int platform_threads();
