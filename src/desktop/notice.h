#pragma once
// One-line notices from the desktop layer for the program's status line (a GIF saved, a
// recording stopped by a full disk). The newest notice replaces one not yet taken.

#include <cstddef>

void notice_post(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies the waiting notice into text and forgets it; false when none waits.
bool notice_take(char* text, size_t size);
