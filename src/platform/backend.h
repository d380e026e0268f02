#pragma once
// The seam between the portable platform code and a backend (sdl, web or headless).
// A backend translates: it shows the picture memory through the palette, turns its
// window system's events into the plain input calls below, and says how time passes.
// Everything that means something (queues, ranges, pacing, scripts, logs) is portable.

#include <cstdint>

#include "platform/platform_config.h"

struct Backend {
  const char* name;
  // Prepares the backend without opening anything visible; 0, or -1 after one message line.
  int (*init)(const PlatformConfig& config);
  void (*shutdown)();
  void (*open_display)();   // the 320x200 mode: the window appears
  void (*close_display)();  // the text mode: the window goes
  void (*present)();        // shows display_video_memory() through display_palette()
  void (*frame_done)();     // lets one frame period pass (pacing, or the virtual clock)
  void (*retrace_wait)();   // lets one display refresh (1/70 s) pass
  void (*pump)();           // turns pending events into input calls
  // Waits up to timeout_ms for an event; false when waiting can never bring input.
  bool (*wait_event)(int timeout_ms);
  uint64_t (*now_ns)();  // monotonic time in nanoseconds
  void (*retitle)();     // the window title's parts changed (display_window_title)
  // Whether the run keeps the headless backend's virtual clock on this display (the page's
  // ?video=headless); null: it keeps its own.
  bool (*virtual_clock)() = nullptr;
};

const Backend* backend_headless();
// The backend that shows the picture: SDL's window, or the page's canvas in the web build.
const Backend* backend_display();
// The backend in use: headless until platform_start picks another.
const Backend* backend_current();

// display_video_memory() and display_palette() (display.h) are what a backend shows.
// Changes whenever a palette entry is programmed, so a backend can cache its conversion.
uint32_t display_palette_version();
bool display_is_open();

// Input calls made by a backend.
void input_feed_key(int code);       // a character code 1..255
void input_feed_extended(int scan);  // a key without a character: 0, then the scan code
// Pointer in driver units (x 0..639, y 0..199 over the picture; beyond it when outside).
void input_feed_pointer_absolute(int x, int y);
void input_feed_pointer_relative(int dx, int dy);
void input_feed_buttons(uint16_t buttons);
// Wheel notches turned: positive away from the user, negative towards.
void input_feed_wheel(int notches);
// A file dropped on the window. A path of INPUT_DROP_PATH_MAX bytes or more, and a drop
// while INPUT_DROP_QUEUE wait, are left out with one line on standard error.
void input_feed_drop(const char* path);
