#pragma once
// The message box: three lines of text over the picture in the back buffer, shown with
// colour 0 turned bright red until a key is waiting or about five seconds have passed.
// Draws with the program's back buffer and font, registered once by the application.
// Depends on gfx2d (font, bitmaps) and the platform display and keyboard.

#include "gfx2d/font.h"
#include "platform/bitmap.h"

constexpr int MESSAGE_WAIT_RETRACES = 350;  // display refreshes waited at most
constexpr int MESSAGE_TEXT_BYTES = 512;     // the formatted message, terminator included

// Registers the back buffer and the font the box draws with (null to forget them).
void message_box_setup(Bitmap* back_buffer, const Font* font);
// Shows the title, the formatted message and "-- PRESS ANY KEY --", waits, returns 0.
// The key that ends the wait stays in the keyboard queue. Title and message also go to
// standard error, as one line.
int message_box(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The longest line of a message box, in characters of the registered font (0 before one is).
int message_box_line_length();
// As message_box, with a message that does not fit one line wrapped at its blanks onto the rows
// below (at most MESSAGE_WRAPPED_ROWS; a word longer than a line is cut), and "-- PRESS ANY
// KEY --" under the last. For the messages of models, whose names and reasons are long.
constexpr int MESSAGE_WRAPPED_ROWS = 4;
int message_box_wrapped(const char* title, const char* text);
