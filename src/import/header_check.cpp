// Header checks. A PLY header is lines of a few keywords up to "end_header"; an element takes
// at least a byte in a binary file and two (a number and a separator) in a text one. An OFF
// vertex takes at least six bytes ("0 0 0\n") and a face two.

#include "import/header_check.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <vector>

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

// A PLY body, walked as Assimp reads it: element after element, each instance property
// after property. In a text body every instance is a line of its own.
struct PlyProperty {
  bool list = false;
  bool count_signed = false;
  uint8_t count_size = 0;  // bytes of a list's count
  uint8_t size = 0;        // bytes of the value, or of each entry of a list
};

struct PlyElement {
  uint64_t count = 0;
  bool has_list = false;
  std::vector<PlyProperty> properties;
};

struct PlyType {
  const char* name;
  uint8_t size;
  bool is_signed;
};
constexpr PlyType PLY_TYPES[] = {
    {"char", 1, true},  {"int8", 1, true},    {"uchar", 1, false},  {"uint8", 1, false},
    {"short", 2, true}, {"int16", 2, true},   {"ushort", 2, false}, {"uint16", 2, false},
    {"int", 4, true},   {"int32", 4, true},   {"uint", 4, false},   {"uint32", 4, false},
    {"float", 4, true}, {"float32", 4, true}, {"double", 8, true},  {"float64", 8, true}};

// The next word of a line, from *p on; empty at the line's end.
size_t next_word(const char*& p, const char* end, const char** word) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  *word = p;
  while (p < end && *p != ' ' && *p != '\t') ++p;
  return static_cast<size_t>(p - *word);
}

const PlyType* ply_type(const char*& p, const char* end) {
  const char* word;
  const size_t length = next_word(p, end, &word);
  for (const PlyType& type : PLY_TYPES) {
    if (std::strlen(type.name) == length && std::memcmp(word, type.name, length) == 0) return &type;
  }
  return nullptr;
}

enum PlyFormat { PLY_TEXT, PLY_LITTLE_ENDIAN, PLY_BIG_ENDIAN };

// Reads the header's elements and properties; the offset of the body, or 0 when a property
// has a type Assimp does not know (or comes before any element).
size_t ply_schema(const char* file, size_t size, PlyFormat& format,
                  std::vector<PlyElement>& elements) {
  const char* at = file;
  const char* end = file + size;
  const char* line;
  size_t length;
  format = PLY_TEXT;
  while (next_line(at, end, &line, &length)) {
    const char* p = line;
    const char* stop = line + length;
    if (starts_with(line, length, "end_header")) return static_cast<size_t>(at - file);
    if (starts_with(line, length, "format binary_little")) format = PLY_LITTLE_ENDIAN;
    if (starts_with(line, length, "format binary_big")) format = PLY_BIG_ENDIAN;
    if (starts_with(line, length, "element ")) {
      const char* word;
      p += 8;
      next_word(p, stop, &word);  // the name
      elements.emplace_back();
      elements.back().count = count_at(p, stop);
    } else if (starts_with(line, length, "property ")) {
      if (elements.empty()) return 0;
      p += 9;
      PlyProperty property;
      const char* word;
      if (next_word(p, stop, &word) == 4 && std::memcmp(word, "list", 4) == 0) {
        const PlyType* count = ply_type(p, stop);
        if (count == nullptr) return 0;
        property.list = true;
        property.count_signed = count->is_signed;
        property.count_size = count->size;
        elements.back().has_list = true;
      } else {
        p = word;
      }
      const PlyType* value = ply_type(p, stop);
      if (value == nullptr) return 0;
      property.size = value->size;
      elements.back().properties.push_back(property);
    }
  }
  return 0;
}

// A list's count as Assimp takes it from text: the digits after an optional sign, a negative
// count of a signed type read as the huge unsigned number it becomes. Saturates.
uint64_t text_count(const char*& p, const char* end, bool count_signed) {
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  const uint64_t n = count_at(p, end);
  while (p < end && *p != ' ' && *p != '\t') ++p;
  if (negative && n != 0) return count_signed ? UINT64_MAX : 0;
  return n;
}

// The next line of a text body that is not blank, the last one without its line end too;
// false at the end of the body.
bool next_instance(const char*& at, const char* end, const char** line, size_t* length) {
  for (;;) {
    if (!next_line(at, end, line, length)) {
      if (at >= end) return false;
      *line = at;
      *length = static_cast<size_t>(end - at);
      at = end;
    }
    const char* p = *line;
    const char* stop = *line + *length;
    while (p < stop && (*p == ' ' || *p == '\t')) ++p;
    if (p < stop) {
      *length = static_cast<size_t>(stop - p);
      *line = p;
      return true;
    }
  }
}

const char* text_body_refusal(const char* body, const char* end,
                              const std::vector<PlyElement>& elements) {
  const char* at = body;
  for (const PlyElement& element : elements) {
    for (uint64_t i = 0; i < element.count; ++i) {
      const char* line;
      size_t length;
      if (!next_instance(at, end, &line, &length)) return nullptr;  // the body ends early
      if (!element.has_list) continue;
      const char* p = line;
      const char* stop = line + length;
      for (const PlyProperty& property : element.properties) {
        const char* word;
        while (p < stop && (*p == ' ' || *p == '\t')) ++p;
        if (p == stop) break;  // Assimp gives up on this line
        if (!property.list) {
          next_word(p, stop, &word);
          continue;
        }
        // Each entry takes a separator and a digit at least.
        const uint64_t n = text_count(p, stop, property.count_signed);
        if (n > static_cast<uint64_t>(stop - p) / 2) return HEADER_DAMAGED;
        for (uint64_t k = 0; k < n && p < stop; ++k) next_word(p, stop, &word);
      }
    }
  }
  return nullptr;
}

uint64_t binary_count(const unsigned char* p, const PlyProperty& property, bool big_endian) {
  uint64_t n = 0;
  for (int k = 0; k < property.count_size; ++k) {
    const int byte = big_endian ? k : property.count_size - 1 - k;
    n = n << 8 | p[byte];
  }
  const uint64_t sign = uint64_t{1} << (8 * property.count_size - 1);
  return property.count_signed && (n & sign) ? UINT64_MAX : n;
}

const char* binary_body_refusal(const char* body, const char* end,
                                const std::vector<PlyElement>& elements, bool big_endian) {
  auto left = static_cast<uint64_t>(end - body);
  const auto* p = reinterpret_cast<const unsigned char*>(body);
  for (const PlyElement& element : elements) {
    if (!element.has_list) {
      uint64_t size = 0;
      for (const PlyProperty& property : element.properties) size += property.size;
      if (size != 0 && element.count > left / size) return nullptr;  // the body ends early
      p += element.count * size;
      left -= element.count * size;
      continue;
    }
    for (uint64_t i = 0; i < element.count; ++i) {
      for (const PlyProperty& property : element.properties) {
        if (!property.list) {
          if (left < property.size) return nullptr;
          p += property.size;
          left -= property.size;
          continue;
        }
        if (left < property.count_size) return nullptr;
        const uint64_t n = binary_count(p, property, big_endian);
        p += property.count_size;
        left -= property.count_size;
        if (n > left / property.size) return HEADER_DAMAGED;
        p += n * property.size;
        left -= n * property.size;
      }
    }
  }
  return nullptr;
}

}  // namespace

bool is_ply(const char* head, size_t head_size) {
  // Assimp takes every file that begins with these three letters, in either case, for PLY.
  return head_size >= 3 && strncasecmp(head, "ply", 3) == 0;
}

const char* ply_body_refusal(const char* file, size_t size) {
  if (!is_ply(file, size)) return nullptr;
  PlyFormat format;
  std::vector<PlyElement> elements;
  const size_t body = ply_schema(file, size, format, elements);
  if (body == 0) return HEADER_DAMAGED;
  if (format == PLY_TEXT) return text_body_refusal(file + body, file + size, elements);
  return binary_body_refusal(file + body, file + size, elements, format == PLY_BIG_ENDIAN);
}

const char* header_refusal(const char* head, size_t head_size, int64_t file_size) {
  if (is_ply(head, head_size)) return ply_refusal(head, head_size, file_size);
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
