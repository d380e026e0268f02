// Feeds arbitrary text to the scripted-input line reader and the capture pattern check.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "desktop/capture.h"
#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char line[1024];
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    size_t length = end - start < sizeof line - 1 ? end - start : sizeof line - 1;
    std::memcpy(line, data + start, length);
    line[length] = '\0';
    ScriptEvent event;
    const char* reason = nullptr;
    int r = script_parse_line(line, &event, &reason);
    if (r < 0 && !reason) __builtin_trap();
    // A drop's path is a piece of the line itself.
    if (r == 1 && event.kind == ScriptKind::DROP &&
        (!event.path_length || event.path_at + event.path_length > length))
      __builtin_trap();
    char name[64];
    if (capture_pattern_check(line) == 0)
      capture_pattern_format(line, 4294967295u, name, sizeof name);
    start = end + 1;
  }
  return 0;
}
