#pragma once
// Scripted input (ZOLT_INPUT): one event a line, applied at the start of its frame.
//   FRAME mouse BUTTONS X Y   buttons 0..255, x 0..639, y 0..199, held from that frame on
//   FRAME key CODE            a decimal code 0..255, or a single character
//   FRAME wheel NOTCHES       the mouse wheel turned, -100..100: up (away) when positive
//   FRAME drop PATH           a file dropped on the window: the rest of the line, blanks
//                             inside it kept, up to INPUT_DROP_PATH_MAX - 1 bytes
// Blank lines and lines starting with '#' are ignored. Frame numbers may not go down.

#include <cstddef>
#include <cstdint>

enum class ScriptKind : uint8_t { MOUSE, KEY, DROP, WHEEL };

struct ScriptEvent {
  uint32_t frame = 0;
  ScriptKind kind = ScriptKind::KEY;
  uint16_t buttons = 0;
  int16_t x = 0;
  int16_t y = 0;
  uint8_t code = 0;
  int16_t notches = 0;     // wheel
  size_t path_at = 0;      // drop: where the path starts in the line read
  size_t path_length = 0;  // drop: its length in bytes
  char* path = nullptr;    // drop, in a loaded script: its own copy of the path
};

struct InputScript {
  ScriptEvent* events = nullptr;  // mem_alloc'd, in file order, with their paths
  size_t count = 0;
  size_t next = 0;  // first event not yet applied
};

// Reads one line (without its newline). 1 with the event filled (a drop's path stays in
// the line), 0 for a blank or comment line, -1 when malformed with *reason set to a
// short explanation.
int script_parse_line(const char* line, ScriptEvent* event, const char** reason);
// Reads a script file; 0, or -1 with one message line naming the file and line.
int script_load(InputScript* script, const char* path, char* message, size_t message_size);
// Releases the events; the script is empty afterwards.
void script_free(InputScript* script);
