#pragma once
// The 320x200 indexed-colour display: video mode, frame presentation, palette and
// the vertical-retrace wait. Backed by an SDL window or by memory (headless).

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"

constexpr uint8_t VIDEO_MODE_TEXT = 0x03;
constexpr uint8_t VIDEO_MODE_320X200 = 0x13;
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;

// Describes the display's picture memory; never allocated or released by callers.
extern Bitmap screen;

// Switches mode: 0x13 opens the picture (the window) and loads the VGA's default palette,
// 3 closes it (the text screen).
// Returns the mode that was active before.
uint8_t set_video_mode(uint8_t mode);
// Copies the first 64000 bytes of the bitmap's pixels to the screen and shows them.
void present_frame(const Bitmap& bitmap);
// Waits one display refresh (1/70 s) and keeps the window responsive; returns a status byte
// with bit 3 set.
uint8_t wait_vertical_retrace();
// Programs palette entries first .. first + count - 1 from consecutive RGB triples (0..63).
void palette_write(const uint8_t* rgb, int first, int count);
// Programs one palette entry (components 0..63).
void palette_set_entry(int entry, uint8_t red, uint8_t green, uint8_t blue);
// What the display shows: the picture memory (64000 indices, row after row) and the
// palette (768 components, 0..63).
const uint8_t* display_video_memory();
const uint8_t* display_palette();

// The window's title: "ZOLT", then what is shown (the object's name), what the layer above
// says is going on (a GIF being recorded), and the mouse capture while the mouse is
// captured, each after " - ". The setters take null or "" for none; a long text is cut.
void display_set_title_subject(const char* text);
void display_set_title_activity(const char* text);
// The title as the window shows it.
void display_window_title(char* out, size_t size, bool mouse_captured);
