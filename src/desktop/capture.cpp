// Capture pattern checking and expansion, and the frame log line.
#include "desktop/capture.h"

#include <cstdio>
#include <cstring>

#include "platform/crc32.h"

namespace {

constexpr int MAX_WIDTH = 20;  // wider than any 32-bit number needs

struct Conversion {
  bool zero = false;
  int width = 0;
};

// Reads the conversion after a '%' at p; returns the length read, or 0 when it is not one.
size_t read_conversion(const char* p, Conversion* conv) {
  size_t n = 0;
  if (p[n] == '0') {
    conv->zero = true;
    ++n;
  }
  // After the one zero taken as the flag, further zeros count as width digits: "%007d" gives zero
  // padding and width 7.
  while (p[n] >= '0' && p[n] <= '9') {
    conv->width = conv->width * 10 + (p[n] - '0');
    // Checked at each digit, so the width never passes 209 (20 * 10 + 9) and a long digit run
    // cannot overflow the int.
    if (conv->width > MAX_WIDTH) return 0;
    ++n;
  }
  if (p[n] != 'd' && p[n] != 'i' && p[n] != 'u') return 0;
  return n + 1;
}

// Walks the pattern; when out is given, writes the expansion. -1 on a bad pattern or overflow.
int expand(const char* pattern, uint32_t frame, char* out, size_t size) {
  int conversions = 0;
  size_t used = 0;
  // Counts characters that do not fit too, so used ends as the full length and the size test after
  // the loop can tell an overflow.
  auto put = [&](char c) {
    if (out && used + 1 < size) out[used] = c;
    ++used;
  };
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    if (p[1] == '%') {
      put('%');
      ++p;
      continue;
    }
    Conversion conv;
    size_t length = read_conversion(p + 1, &conv);
    if (!length || ++conversions > 1) return -1;
    char digits[16];
    int count = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(frame));
    // The width is a minimum: "%03d" turns frame 7 into "007", but frame 1234 stays "1234".
    for (int pad = conv.width - count; pad > 0; --pad) put(conv.zero ? '0' : ' ');
    for (int i = 0; i < count; ++i) put(digits[i]);
    // Leaves p on the conversion letter; the loop's own ++p steps past it.
    p += length;
  }
  if (conversions != 1) return -1;
  if (out) {
    if (used + 1 > size) return -1;
    out[used] = '\0';
  }
  return 0;
}

}  // namespace

int capture_pattern_check(const char* pattern) {
  return expand(pattern, 0, nullptr, 0);
}

int capture_pattern_format(const char* pattern, uint32_t frame, char* out, size_t size) {
  if (!size) return -1;
  return expand(pattern, frame, out, size);
}

int capture_name_add_suffix(char* path, size_t size, const char* suffix) {
  size_t length = std::strlen(path);
  size_t extra = std::strlen(suffix);
  // Tested before anything moves, so path is unchanged on failure.
  if (length + extra + 1 > size) return -1;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = std::strrchr(name, '.');
  // A dot that opens the name is no extension: ".cfg" gets the suffix at its end.
  size_t at = dot && dot != name ? static_cast<size_t>(dot - path) : length;
  // The ranges may overlap, hence memmove; the + 1 carries the terminator. For "f007.png" and
  // "-box", 5 bytes move from 4 to 8.
  std::memmove(path + at + extra, path + at, length - at + 1);
  std::memcpy(path + at, suffix, extra);
  return 0;
}

int framelog_format(char* out, size_t size, uint32_t frame, const uint8_t* pixels,
                    const uint8_t* palette, const char* note) {
  bool has_note = note && *note;
  int n = std::snprintf(out, size, "%u %08x %08x%s%s\n", static_cast<unsigned>(frame),
                        static_cast<unsigned>(crc32_compute(pixels, 64000)),
                        static_cast<unsigned>(crc32_compute(palette, 768)), has_note ? " " : "",
                        has_note ? note : "");
  // snprintf returns the length it wanted, so n >= size means the line was cut.
  return n < 0 || static_cast<size_t>(n) >= size ? -1 : n;
}
