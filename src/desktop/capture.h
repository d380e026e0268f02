#pragma once
// Frame capture names and frame log lines. The capture pattern comes from the
// environment, so it is never handed to printf: it is checked to hold exactly one
// frame-number conversion (%d, %i or %u with an optional 0 flag and width) and
// otherwise only %% and plain text, and it is expanded here.

#include <cstddef>
#include <cstdint>

// 0 when the pattern is acceptable, -1 otherwise.
int capture_pattern_check(const char* pattern);
// Writes the pattern with the frame number into out; -1 when it is invalid or does not fit.
int capture_pattern_format(const char* pattern, uint32_t frame, char* out, size_t size);
// Puts suffix into the file name of path before its extension ("f007.png" becomes
// "f007-box.png"), or at its end when the name has none; -1 when it does not fit.
int capture_name_add_suffix(char* path, size_t size, const char* suffix);
// One frame log line with its newline: frame number, CRC-32 of the 64000 picture
// indices and of the 768 palette components (8 hex digits each), then the note if any.
// Returns the line length, or -1 when it does not fit.
int framelog_format(char* out, size_t size, uint32_t frame, const uint8_t* pixels,
                    const uint8_t* palette, const char* note);
