#pragma once
// The web backend's page calls: the imports the page gives the program (web_page.js),
// and the choices the page's entry point makes before the platform starts.
// The picture is drawn into the page's canvas through the palette, the page's events
// arrive as plain records, and waiting yields to the browser: the page suspends the
// program there (asyncify) and resumes it when the time has come.

#include <cstdint>

// The page's event records, as web_next_event fills them.
enum WebEventKind : int32_t {
  WEB_EVENT_NONE = 0,
  WEB_EVENT_KEY = 1,       // a: the portable key (pc_keys.h), b: PCKEY_ modifiers
  WEB_EVENT_TEXT = 2,      // a: a typed ASCII character
  WEB_EVENT_POINTER = 3,   // a, b: position over the canvas; c, d: the canvas's size
  WEB_EVENT_MOTION = 4,    // a, b: movement under pointer lock; c, d: the canvas's size
  WEB_EVENT_BUTTONS = 5,   // a: the buttons held (MOUSE_ bits)
  WEB_EVENT_DROP = 6,      // the dropped file's path in the text buffer
  WEB_EVENT_BLUR = 7,      // the page lost the focus: no button can be seen released
  WEB_EVENT_QUIT = 8,      // the page is going away
  WEB_EVENT_WHEEL = 9,     // a: wheel notches turned, positive away from the user
  WEB_EVENT_CAPTURE = 10,  // a: 1 when the canvas has captured the mouse (pointer lock), else 0
};

struct WebEvent {
  int32_t kind, a, b, c, d;
};

// The canvas shows its frames with the headless backend's virtual clock (?video=headless),
// so a run in the page is repeatable to the byte, as headless runs are; unpaced, with the
// browser given a turn every few milliseconds.
void web_use_virtual_clock(bool on);

// Suspends the program for ms milliseconds (0: a turn of the browser's event loop).
void web_sleep(double ms);

#define ZOLT_WEB_IMPORT(name) __attribute__((import_module("zolt"), import_name(#name)))

extern "C" {
// Shows 320x200 RGBA pixels in the canvas.
ZOLT_WEB_IMPORT(present) void web_present(const uint32_t* rgba);
// The canvas opens (1) or closes (0), and how it enlarges the picture (ScaleFilter).
ZOLT_WEB_IMPORT(display) void web_display(int32_t open, int32_t filter);
// Suspends the program for ms milliseconds (0: a turn of the browser's event loop); the
// page keeps the program's stack in the size bytes at stack meanwhile.
ZOLT_WEB_IMPORT(sleep) void web_suspend(double ms, uint8_t* stack, int32_t size);
// The page's monotonic clock, milliseconds.
ZOLT_WEB_IMPORT(now) double web_now_ms();
// The oldest waiting event into event (text into text, NUL-terminated); 0 when none waits.
ZOLT_WEB_IMPORT(next_event) int32_t web_next_event(WebEvent* event, char* text, int32_t size);
// The page's title: size bytes of UTF-8 at text, as the window's title reads.
ZOLT_WEB_IMPORT(title) void web_title(const char* text, int32_t size);
}
