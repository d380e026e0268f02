// The message box. It keeps no state of its own beyond the registered buffer and font.

#include "ui/message_box.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/session.h"

namespace {

constexpr int16_t MESSAGE_COLUMN = 40;
constexpr int16_t MESSAGE_ROW_STEP = 10;
constexpr uint8_t MESSAGE_COLOUR = 1;

Bitmap* box_target = nullptr;
const Font* box_font = nullptr;

// The box also goes to standard error as one line, so that a run it ends leaves its
// reason in the terminal: the title without its leading blank, then the message with
// each line break read as a blank.
void write_to_console(const char* title, const char* text) {
  while (*title == ' ') ++title;
  std::fputs(title, stderr);
  std::fputc(' ', stderr);
  for (const char* p = text; *p; ++p) std::fputc(*p == '\n' ? ' ' : *p, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Shows the drawn box: presented, colour 0 red, then the wait for a key or the time.
void show_and_wait() {
  platform_message_box_begin();  // logged and captured apart from the frame
  present_frame(*box_target);
  palette_set_entry(0, 63, 0, 0);
  for (int i = 0; i < MESSAGE_WAIT_RETRACES; ++i) {
    wait_vertical_retrace();
    if (key_available()) break;  // the key is left for the frame loop
  }
  palette_set_entry(0, 0, 0, 0);
  platform_message_box_end();
}

}  // namespace

void message_box_setup(Bitmap* back_buffer, const Font* font) {
  box_target = back_buffer;
  box_font = font;
}

int message_box(const char* title, const char* format, ...) {
  char text[MESSAGE_TEXT_BYTES];
  va_list args;
  va_start(args, format);
  // A longer message is cut at the buffer's end.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  write_to_console(title, text);
  if (!box_target || !box_font) return 0;  // nothing to draw into yet
  // Fixed rows, whatever the font's height.
  draw_text(*box_font, *box_target, MESSAGE_COLUMN, 0, title, MESSAGE_COLOUR);
  draw_text(*box_font, *box_target, MESSAGE_COLUMN, 10, text, MESSAGE_COLOUR);
  draw_text(*box_font, *box_target, MESSAGE_COLUMN, 20, "-- PRESS ANY KEY --", MESSAGE_COLOUR);
  show_and_wait();
  return 0;
}

int message_box_line_length() {
  if (!box_target || !box_font || box_font->glyph_width == 0) return 0;
  return (box_target->width - MESSAGE_COLUMN) / box_font->glyph_width;
}

int message_box_wrapped(const char* title, const char* text) {
  write_to_console(title, text);
  const int width = message_box_line_length();
  if (width <= 0) return 0;
  draw_text(*box_font, *box_target, MESSAGE_COLUMN, 0, title, MESSAGE_COLOUR);
  int16_t row = MESSAGE_ROW_STEP;
  const char* p = text;
  for (int line = 0; line < MESSAGE_WRAPPED_ROWS && *p != '\0'; ++line) {
    while (*p == ' ' || *p == '\n') ++p;
    size_t length = std::strcspn(p, "\n");
    if (length > static_cast<size_t>(width)) {
      // The last blank that leaves the line within the width, else the width itself.
      size_t cut = static_cast<size_t>(width);
      while (cut > 0 && p[cut] != ' ') --cut;
      length = cut > 0 ? cut : static_cast<size_t>(width);
    }
    char piece[MESSAGE_TEXT_BYTES];
    if (length >= sizeof piece) length = sizeof piece - 1;
    std::memcpy(piece, p, length);
    piece[length] = '\0';
    draw_text(*box_font, *box_target, MESSAGE_COLUMN, row, piece, MESSAGE_COLOUR);
    row = static_cast<int16_t>(row + MESSAGE_ROW_STEP);
    p += length;
  }
  draw_text(*box_font, *box_target, MESSAGE_COLUMN, row, "-- PRESS ANY KEY --", MESSAGE_COLOUR);
  show_and_wait();
  return 0;
}
