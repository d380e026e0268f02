// Whole decimal numbers, checked against their range digit by digit (no overflow).
#include "platform/whole_number.h"

bool parse_whole(const char* text, uint64_t lo, uint64_t hi, uint64_t* out) {
  uint64_t value = 0;
  if (!*text) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > hi) return false;
  }
  if (value < lo) return false;
  *out = value;
  return true;
}
