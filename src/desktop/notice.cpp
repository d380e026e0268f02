// The desktop's notices for the status line.
#include "desktop/notice.h"

#include <cstdarg>
#include <cstdio>

namespace {
char waiting[256] = "";
bool posted = false;
}  // namespace

void notice_post(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Text past 255 bytes is cut to fit, still zero-terminated.
  std::vsnprintf(waiting, sizeof waiting, format, args);
  va_end(args);
  posted = true;
}

bool notice_take(char* text, size_t size) {
  if (!posted) return false;
  std::snprintf(text, size, "%s", waiting);
  // Clearing the flag is enough: the old text stays behind it, unreachable until the next post.
  posted = false;
  return true;
}
