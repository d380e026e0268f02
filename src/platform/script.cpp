// Reading of scripted input files.
#include "platform/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/input.h"
#include "platform/mem.h"
#include "platform/whole_number.h"

namespace {

// Reads a text file of timed input events into an InputScript. script_load opens the file and
// load_lines takes it line by line: read_line fetches a line, script_parse_line checks it and
// fills an event, and add_event appends that to a growing array. A drop's path is passed on as an
// offset and length in the line, and add_event makes the copy the script owns. Any error stops the
// load, and script_load then frees what was gathered, so a script is loaded whole or left empty.
constexpr int MAX_TOKENS = 6;
constexpr size_t MAX_LINE = INPUT_DROP_PATH_MAX + 32;  // room for a drop's longest path

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits a copy of the line into blank-separated words; returns the count (MAX_TOKENS = too many).
int split(char* text, char* words[MAX_TOKENS]) {
  int n = 0;
  char* p = text;
  while (*p) {
    while (is_blank(*p)) *p++ = '\0';
    if (!*p) break;
    // Tested before storing, so a seventh word is never written. The count stays at 6, which no
    // fixed form accepts (mouse needs 5, key and wheel 3), while a drop path with many blanks
    // still passes because its form sets no upper count.
    if (n == MAX_TOKENS) return n;
    words[n++] = p;
    while (*p && !is_blank(*p)) ++p;
  }
  return n;
}

// Since hi is a uint32_t, an accepted value always fits the narrowing cast; *out is left alone on
// failure.
bool decimal(const char* text, uint32_t hi, uint32_t* out) {
  uint64_t value = 0;
  if (!parse_whole(text, 0, hi, &value)) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

int parse_mouse(char* const* w, ScriptEvent* e, const char** reason) {
  uint32_t buttons, x, y;
  if (!decimal(w[2], 255, &buttons)) return *reason = "BUTTONS must be 0 to 255", -1;
  if (!decimal(w[3], 639, &x)) return *reason = "X must be 0 to 639", -1;
  if (!decimal(w[4], 199, &y)) return *reason = "Y must be 0 to 199", -1;
  e->kind = ScriptKind::MOUSE;
  e->buttons = static_cast<uint16_t>(buttons);
  e->x = static_cast<int16_t>(x);
  e->y = static_cast<int16_t>(y);
  return 1;
}

int parse_key(const char* word, ScriptEvent* e, const char** reason) {
  uint32_t code = 0;
  // All-digit words are codes, even a single digit: "7" gives code 7, and the character '7' has to
  // be written as 55.
  bool digits = word[strspn(word, "0123456789")] == '\0';
  if (digits) {
    if (!decimal(word, 255, &code)) return *reason = "a decimal CODE must be 0 to 255", -1;
  } else if (word[1] == '\0') {
    // Going through unsigned char keeps a byte above 127 positive where char is signed.
    code = static_cast<unsigned char>(word[0]);
  } else {
    return *reason = "CODE must be a decimal number or a single character", -1;
  }
  e->kind = ScriptKind::KEY;
  e->code = static_cast<uint8_t>(code);
  return 1;
}

// A signed count of wheel notches: an optional '-', then digits.
int parse_wheel(const char* word, ScriptEvent* e, const char** reason) {
  const bool negative = word[0] == '-';
  uint32_t notches = 0;
  // Adding the bool steps over the '-': "-3" is read as 3 and negated below. A lone "-" leaves an
  // empty text, which parse_whole refuses, as it does a '+'.
  if (!decimal(word + negative, 100, &notches)) return *reason = "NOTCHES must be -100 to 100", -1;
  e->kind = ScriptKind::WHEEL;
  e->notches =
      static_cast<int16_t>(negative ? -static_cast<int>(notches) : static_cast<int>(notches));
  return 1;
}

// The path of a drop line: everything after the word "drop" at w1 (an offset into the
// line), less the blanks around it.
static_assert(INPUT_DROP_PATH_MAX == 4096, "the refusal below names the longest path");
// Works on the untouched line, since split has put zeros into its copy and would break a path with
// blanks. For "12 drop  a b.txt " w1 is 3: at starts at 7 and moves to 9, end drops from 17 to 16,
// and the 7 bytes "a b.txt" remain.
int parse_drop(const char* line, size_t w1, ScriptEvent* e, const char** reason) {
  size_t at = w1 + 4;
  at += strspn(line + at, " \t");
  size_t end = std::strlen(line);
  while (end > at && is_blank(line[end - 1])) --end;
  if (end == at) return *reason = "PATH is missing", -1;
  // The longest path taken is 4095 bytes, so path and terminating zero fit in INPUT_DROP_PATH_MAX.
  if (end - at >= INPUT_DROP_PATH_MAX) return *reason = "PATH is longer than 4095 bytes", -1;
  e->kind = ScriptKind::DROP;
  e->path_at = at;
  e->path_length = end - at;
  return 1;
}

}  // namespace

int script_parse_line(const char* line, ScriptEvent* event, const char** reason) {
  char text[MAX_LINE];
  const char* start = line + strspn(line, " \t\r\n");
  if (!*start || *start == '#') return 0;
  // Must come before the strcpy; >= also keeps room for the terminating zero.
  if (std::strlen(line) >= sizeof text) return *reason = "line too long", -1;
  std::strcpy(text, line);
  char* w[MAX_TOKENS];
  int n = split(text, w);
  ScriptEvent e;
  uint32_t frame = 0;
  const char* form =
      "expected \"FRAME mouse BUTTONS X Y\", \"FRAME key CODE\", \"FRAME wheel NOTCHES\" or "
      "\"FRAME drop PATH\"";
  if (n < 2) return *reason = form, -1;
  if (!decimal(w[0], UINT32_MAX, &frame)) return *reason = "FRAME must be a whole number", -1;
  e.frame = frame;
  int r;
  if (!std::strcmp(w[1], "mouse") && n == 5)
    r = parse_mouse(w, &e, reason);
  else if (!std::strcmp(w[1], "key") && n == 3)
    r = parse_key(w[2], &e, reason);
  else if (!std::strcmp(w[1], "wheel") && n == 3)
    r = parse_wheel(w[2], &e, reason);
  else if (!std::strcmp(w[1], "drop"))
    r = parse_drop(line, static_cast<size_t>(w[1] - text), &e, reason);
  else
    return *reason = form, -1;
  // The caller's event is written only on success; a malformed line leaves it untouched.
  if (r == 1) *event = e;
  return r;
}

namespace {

// Adds the event of line; a drop takes its own copy of the path.
int add_event(InputScript* s, size_t* capacity, ScriptEvent e, const char* line) {
  if (s->count == *capacity) {
    size_t grown = *capacity ? *capacity * 2 : 64;
    // The result goes into a local first: on failure s->events still owns the old block, which
    // script_free releases later.
    void* block = mem_realloc(s->events, grown * sizeof(ScriptEvent));
    if (!block) return -1;
    s->events = static_cast<ScriptEvent*>(block);
    *capacity = grown;
  }
  if (e.kind == ScriptKind::DROP) {
    e.path = static_cast<char*>(mem_alloc(e.path_length + 1));
    // count has not gone up yet, so script_free will not visit this unfinished event.
    if (!e.path) return -1;
    std::memcpy(e.path, line + e.path_at, e.path_length);
    e.path[e.path_length] = '\0';
  }
  s->events[s->count++] = e;
  return 0;
}

// Reads one line into buf; a line longer than buf is cut and its rest skipped (*cut set).
bool read_line(FILE* f, char* buf, size_t size, bool* cut) {
  if (!std::fgets(buf, static_cast<int>(size), f)) return false;
  size_t len = std::strlen(buf);
  *cut = len == size - 1 && buf[len - 1] != '\n' && !std::feof(f);
  if (*cut) {
    int c;
    // Eats the rest of the cut line, so that the next read starts on a new line and the line
    // numbers in messages stay right.
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  while (len && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
  return true;
}

int load_lines(InputScript* s, FILE* f, const char* path, char* message, size_t size) {
  // One byte more than script_parse_line's buffer, for the newline: a line of MAX_LINE - 1 bytes
  // plus its newline still fits uncut.
  char line[MAX_LINE + 1];
  size_t capacity = 0;
  bool cut = false;
  for (unsigned number = 1; read_line(f, line, sizeof line, &cut); ++number) {
    ScriptEvent e;
    const char* reason = "line too long";
    int r = cut ? -1 : script_parse_line(line, &e, &reason);
    // Events are kept in file order and not sorted, so a smaller frame is refused here; equal
    // frames are fine.
    if (r == 1 && s->count && e.frame < s->events[s->count - 1].frame) {
      r = -1;
      reason = "frame numbers must not go down";
    }
    if (r < 0) {
      std::snprintf(message, size, "ZOLT_INPUT: %s line %u: %s, got \"%.60s\"", path, number,
                    reason, line);
      return -1;
    }
    if (r == 1 && add_event(s, &capacity, e, line) < 0) {
      std::snprintf(message, size, "ZOLT_INPUT: %s: out of memory", path);
      return -1;
    }
  }
  return 0;
}

}  // namespace

int script_load(InputScript* script, const char* path, char* message, size_t message_size) {
  // Releases what the script held before, so it must be initialised, not raw memory, even for its
  // first load.
  script_free(script);
  FILE* f = dos_fopen(path, "rb");
  if (!f) {
    std::snprintf(message, message_size, "ZOLT_INPUT: cannot read %s: %s", path,
                  std::strerror(errno));
    return -1;
  }
  int r = load_lines(script, f, path, message, message_size);
  std::fclose(f);
  if (r < 0) script_free(script);
  return r;
}

void script_free(InputScript* script) {
  // path is null for events other than drops, which mem_free accepts. The paths must go before the
  // array that holds their pointers.
  for (size_t i = 0; i < script->count; ++i) mem_free(script->events[i].path);
  mem_free(script->events);
  *script = InputScript{};
}
