#pragma once
// Scripted input (ZOLT_INPUT): one event a line, applied at the start of its frame.
//   FRAME mouse BUTTONS X Y   buttons 0..255, x 0..639, y 0..199, held from that frame on
//   FRAME key CODE            a decimal code 0..255, or a single character
// Blank lines and lines starting with '#' are ignored. Frame numbers may not go down.

#include <cstddef>
#include <cstdint>

enum class ScriptKind : uint8_t { MOUSE, KEY };

struct ScriptEvent {
  uint32_t frame = 0;
  ScriptKind kind = ScriptKind::KEY;
  uint16_t buttons = 0;
  int16_t x = 0;
  int16_t y = 0;
  uint8_t code = 0;
};

struct InputScript {
  ScriptEvent* events = nullptr;  // mem_alloc'd, in file order
  size_t count = 0;
  size_t next = 0;  // first event not yet applied
};

// Reads one line (without its newline). 1 with the event filled, 0 for a blank or
// comment line, -1 when malformed with *reason set to a short explanation.
int script_parse_line(const char* line, ScriptEvent* event, const char** reason);
// Reads a script file; 0, or -1 with one message line naming the file and line.
int script_load(InputScript* script, const char* path, char* message, size_t message_size);
// Releases the events; the script is empty afterwards.
void script_free(InputScript* script);
