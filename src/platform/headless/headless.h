#pragma once
// The headless backend's memory, for tests of any module: the picture and palette as
// presented, and a way to feed keys and the pointer. Without platform_start the
// platform layer runs headless, so tests can use the display and input directly.

#include <cstdint>

// The 64000 picture indices last presented (row after row).
const uint8_t* headless_screen_pixels();
// The 256 palette entries as programmed, three components (0..63) each.
const uint8_t* headless_palette();
// Queues a key code (0..255) behind the waiting ones.
void headless_push_key(int code);
// Sets the pointer (driver units: x 0..639, y 0..199, clamped to the range) and buttons.
void headless_set_mouse(uint16_t buttons, int x, int y);
// Lets time pass on the virtual clock.
void headless_advance_clock(uint32_t hundredths);
// Back to the start state: text mode, blank picture, black palette, no keys, clock at 0,
// default settings (mouse present, 70 frames per second), frame count at 0.
void headless_reset();
