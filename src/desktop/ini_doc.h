#pragma once
// An INI text kept as the user wrote it, read with inih, in which the program changes a few
// values: comments, blank lines, order and keys it does not know stay as they are; a value
// is replaced where inih reads it (the last line that sets the key), and a key that is not
// there yet is added at the end of its section (or in a new section at the end).
// Sections and keys compare without regard to case.

#include <cstddef>

struct IniDoc {
  char* text = nullptr;  // size bytes, plus a terminating zero
  size_t size = 0;
};

// What reading found, for each key line in turn (line counted from 1). Returns false for a
// value the caller refuses: reading goes on, and the first refusal is the error line.
using IniHandler = bool (*)(void* user, const char* section, const char* key, const char* value,
                            int line);

enum class IniProblem : unsigned char { NONE, SYNTAX, LONG_LINE, NOT_TEXT, REFUSED };

// Takes a copy of the text. Returns 0, -1 out of memory.
int ini_doc_set_text(IniDoc* doc, const char* text, size_t size);
// Reads the text through inih. Returns 0, or the line of the first problem, with its kind:
// a line inih cannot read, one longer than inih takes, one holding a zero byte, or a value
// the handler refused.
int ini_doc_read(const IniDoc* doc, IniHandler handler, void* user, IniProblem* problem);
// The longest line inih reads, line break included.
constexpr int INI_DOC_MAX_LINE = 199;
// Sets section.key to value (which holds no line break). Returns 0, -1 out of memory
// (the text is unchanged then).
int ini_doc_set(IniDoc* doc, const char* section, const char* key, const char* value);
void ini_doc_free(IniDoc* doc);
