// The OFF header, read as Assimp's OFF reader reads it: blank space, line ends and comment
// lines before each token; the keyword with the letters before it for what the file adds
// ("ST", "C", "N", "4", "n"), or no keyword at all; a dimension after "n"; then the vertex and
// face counts, as unsigned 32-bit decimals. Each vertex and face is a line of its own, which
// takes at least a character and a line end.

#include "import/header_check.h"

#include <cstring>

#include "platform/dos_file.h"

namespace {

bool is_line_end(char c) {
  return c == '\0' || c == '\n' || c == '\r' || c == '\f';
}

// The head ends in a NUL, as the reader's copy of the file does.
void skip_blank(const char*& p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
}

void skip_line(const char*& p) {
  while (!is_line_end(*p)) ++p;
  while (*p == '\r' || *p == '\n') ++p;
}

void next_token(const char*& p, const char* end) {
  skip_blank(p);
  while (p < end && (*p == '#' || *p == '\n' || *p == '\r')) {
    skip_line(p);
    skip_blank(p);
  }
}

// Digits as an unsigned 32-bit number, wrapping as the reader's conversion does.
uint32_t decimal(const char*& p) {
  uint32_t n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + static_cast<uint32_t>(*p++ - '0');
  return n;
}

const char* off_refusal(const char* text, size_t size, int64_t file_size) {
  // The reader's `end` counts the NUL it appends.
  const char* p = text;
  const char* end = text + size + 1;
  next_token(p, end);
  bool dimension = false;
  if (p < end - 2 && p[0] == 'S' && p[1] == 'T') p += 2;
  if (p < end - 1 && p[0] == 'C') ++p;
  if (p < end - 1 && p[0] == 'N') ++p;
  if (p < end - 1 && p[0] == '4') ++p;
  if (p < end - 1 && p[0] == 'n') {
    dimension = true;
    ++p;
  }
  if (p < end - 3 && p[0] == 'O' && p[1] == 'F' && p[2] == 'F') p += 3;
  next_token(p, end);
  if (dimension) {
    decimal(p);
    next_token(p, end);
  }
  next_token(p, end);
  const uint64_t vertices = decimal(p);
  next_token(p, end);
  const uint64_t faces = decimal(p);
  // Counts the head cuts off are not judged.
  if (p >= text + size) return nullptr;
  const auto left = static_cast<uint64_t>(file_size - (p - text));
  const uint64_t lines = vertices + faces;
  return lines > 0 && 2 * lines - 1 > left ? HEADER_TOO_SHORT : nullptr;
}

}  // namespace

const char* header_refusal(const char* path, const char* head, size_t head_size,
                           int64_t file_size) {
  if (!ends_with_any_case(path, ".off") || head_size == 0) return nullptr;
  // A copy that ends in a NUL, as the reader's buffer does; a NUL in the file ends it early.
  char text[65537];
  if (head_size >= sizeof text) head_size = sizeof text - 1;
  std::memcpy(text, head, head_size);
  text[head_size] = '\0';
  return off_refusal(text, std::strlen(text), file_size);
}
