// Header checks. A PLY header is lines of a few keywords up to "end_header"; an element takes
// at least a byte in a binary file and two (a number and a separator) in a text one. An OFF
// vertex takes at least six bytes ("0 0 0\n") and a face two.

#include "import/header_check.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

// The next line of the head from *at on (without its line end); false past the end.
bool next_line(const char*& at, const char* end, const char** line, size_t* length) {
  if (at >= end) return false;
  const char* stop = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
  if (stop == nullptr) return false;  // a line the head cuts off: not judged
  *line = at;
  *length = static_cast<size_t>(stop - at);
  if (*length > 0 && at[*length - 1] == '\r') --*length;
  at = stop + 1;
  return true;
}

bool starts_with(const char* line, size_t length, const char* word) {
  const size_t n = std::strlen(word);
  return length >= n && std::memcmp(line, word, n) == 0;
}

// A count of the header: digits, saturating far above any file's size.
uint64_t count_at(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  uint64_t n = 0;
  for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > (uint64_t{1} << 50)) return n;
  }
  return n;
}

// The largest run of digits on a line: the count of an element line, read the way that counts
// the most, since readers differ in where they take it from ("element 4294967295vertex 4").
uint64_t largest_number(const char* p, const char* end) {
  uint64_t largest = 0;
  while (p < end) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    const uint64_t n = count_at(p, end);
    if (n > largest) largest = n;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  return largest;
}

bool is_ply_header_line(const char* line, size_t length) {
  for (const char* keyword : {"format ", "comment", "obj_info", "element ", "property "}) {
    if (starts_with(line, length, keyword)) return true;
  }
  return false;
}

const char* ply_refusal(const char* head, size_t size, int64_t file_size) {
  const char* at = head;
  const char* end = head + size;
  const char* line;
  size_t length;
  if (!next_line(at, end, &line, &length) || length != 3) return HEADER_DAMAGED;  // "ply" alone
  uint64_t elements = 0;
  uint64_t bytes_each = 2;
  while (next_line(at, end, &line, &length)) {
    if (starts_with(line, length, "end_header")) {
      const auto body = static_cast<uint64_t>(file_size - (at - head));
      return elements <= body / bytes_each ? nullptr : HEADER_TOO_SHORT;
    }
    if (!is_ply_header_line(line, length)) return HEADER_DAMAGED;
    if (starts_with(line, length, "format binary")) bytes_each = 1;
    if (starts_with(line, length, "element ")) elements += largest_number(line, line + length);
  }
  return HEADER_DAMAGED;  // no end within the head: not a header any reader should follow
}

const char* off_refusal(const char* head, size_t size, int64_t file_size) {
  const char* at = head;
  const char* end = head + size;
  const char* line;
  size_t length;
  while (next_line(at, end, &line, &length)) {
    const char* p = line;
    const char* stop = line + length;
    while (p < stop && std::isalpha(static_cast<unsigned char>(*p))) ++p;  // "OFF", "COFF"...
    while (p < stop && (*p == ' ' || *p == '\t')) ++p;
    if (p == stop || *p == '#') continue;  // the keyword alone, or a comment
    const uint64_t vertices = count_at(p, stop);
    while (p < stop && std::isdigit(static_cast<unsigned char>(*p))) ++p;
    const uint64_t faces = count_at(p, stop);
    const bool fit = vertices <= static_cast<uint64_t>(file_size) / 6 &&
                     faces <= static_cast<uint64_t>(file_size) / 2 &&
                     6 * vertices + 2 * faces <= static_cast<uint64_t>(file_size);
    return fit ? nullptr : HEADER_TOO_SHORT;
  }
  return nullptr;
}

}  // namespace

const char* header_refusal(const char* head, size_t head_size, int64_t file_size) {
  // Assimp takes every file that begins with these three letters, in either case, for PLY.
  if (head_size >= 3 && strncasecmp(head, "ply", 3) == 0)
    return ply_refusal(head, head_size, file_size);
  // OFF files open with the keyword, with letters before it for what they add ("COFF",
  // "NOFF", "STOFF"...).
  size_t keyword = 0;
  while (keyword < head_size && keyword < 8 &&
         std::isalnum(static_cast<unsigned char>(head[keyword])))
    ++keyword;
  if (keyword >= 3 && keyword < head_size &&
      std::isspace(static_cast<unsigned char>(head[keyword])) &&
      std::memcmp(head + keyword - 3, "OFF", 3) == 0)
    return off_refusal(head, head_size, file_size);
  return nullptr;
}
