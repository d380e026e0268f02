#pragma once
// Calls between the portable files of the platform layer (not for other modules).

#include <cstdint>

struct PlatformConfig;

void display_reset();  // text mode, blank picture, black palette
void input_reset(const PlatformConfig& config, bool scripted_mouse);
void input_push_front(int code);                       // a key ahead of every waiting one
void input_set_mouse(uint16_t buttons, int x, int y);  // scripted pointer, clamped to the range
void input_set_wheel(int notches);                     // scripted wheel notches
// A new frame: the buttons pressed since the last one are reported until the next.
void input_frame_begin();
// The clock counts from now (and so does the counter of set_tick_rate); the tick rate is
// kept, or unset when keep_rate is false.
void clock_restart(bool keep_rate);
void session_frame_presented();    // a presented frame goes to the hooks
void session_retrace_waited();     // a message box shown since the last wait goes to the hooks
void headless_configure(int fps);  // frame time of the virtual clock (0 = 1/70 s)
