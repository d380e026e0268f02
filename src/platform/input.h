#pragma once
// Mouse and keyboard, polled. Positions follow the DOS mouse driver in mode 0x13:
// x counts 0..639 across the screen, y 0..199, within the range of mouse_set_range.
// Keys arrive as DOS character codes; a key without a character arrives as 0 and
// then its PC scan code on the next read.

#include <cstddef>
#include <cstdint>

constexpr uint16_t MOUSE_LEFT = 0x01;
constexpr uint16_t MOUSE_RIGHT = 0x02;
constexpr uint16_t MOUSE_MIDDLE = 0x04;
constexpr int KEY_ESCAPE = 27;
constexpr size_t INPUT_DROP_PATH_MAX = 4096;  // a dropped file's path, terminator included
constexpr int INPUT_DROP_QUEUE = 8;           // drops waiting at most; later ones are left out

int mouse_reset();  // 0 when a mouse answers, -1 otherwise
void mouse_show();
void mouse_hide();
// Buttons held, plus any that went down between the last frame's start and this one's:
// a click shorter than a frame is reported by every reading of the next frame. Without
// a mouse driver: no buttons at (0, 0).
void mouse_read(uint16_t* buttons, int16_t* x, int16_t* y);  // any pointer may be null
uint16_t mouse_buttons();                                    // the buttons of mouse_read
// The wheel's notches that turned since the last frame began, reported all frame long:
// positive turned away from the user (up), negative towards. Without a mouse driver: 0.
int mouse_wheel();
void mouse_set_range(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
int key_available();  // nonzero when a key is waiting
int key_read();       // the next key code; waits when none is waiting
// Takes the oldest file dropped on the window (or scripted) that is still waiting: true
// with its path in path. A path longer than size - 1 is passed over, never cut.
bool input_take_drop(char* path, size_t size);
