#pragma once
// Whole numbers as scripts, variables and settings write them: decimal digits only.

#include <cstdint>

// A whole decimal number in lo..hi, nothing else (no sign, no blanks): true with it in out.
bool parse_whole(const char* text, uint64_t lo, uint64_t hi, uint64_t* out);
