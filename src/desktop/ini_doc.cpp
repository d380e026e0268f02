// INI text read with inih and changed in place. Where a value sits in its line is found the
// way inih finds it (inih's own rules: a line with leading blanks after a key continues that
// key's value; ';' after a blank starts a comment), so a value written back is the value
// read.
#include "desktop/ini_doc.h"

#include <ini.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/mem.h"

namespace {

struct Line {
  const char* begin;  // the line without its line break
  const char* end;
};

bool blank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The n-th line (from 1) of the text; false past the end.
bool line_at(const IniDoc& doc, int n, Line* line, size_t* next) {
  size_t pos = 0;
  for (int i = 1; pos < doc.size; ++i) {
    const char* begin = doc.text + pos;
    const void* nl = std::memchr(begin, '\n', doc.size - pos);
    const char* stop = nl ? static_cast<const char*>(nl) : doc.text + doc.size;
    size_t after = static_cast<size_t>(stop - doc.text) + (nl ? 1 : 0);
    if (i == n) {
      *line = Line{begin, stop};
      *next = after;
      return true;
    }
    pos = after;
  }
  return false;
}

// inih's trimming: the line's start after a byte-order mark and blanks, its end before blanks.
const char* content_start(const Line& l, int n) {
  const char* s = l.begin;
  if (n == 1 && l.end - s >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) s += 3;
  while (s < l.end && blank(*s)) ++s;
  return s;
}
const char* content_end(const Line& l, const char* start) {
  const char* e = l.end;
  while (e > start && blank(e[-1])) --e;
  return e;
}
// inih's search for one of chars, stopping at a ';' that follows a blank.
const char* find_or_comment(const char* s, const char* end, const char* chars) {
  bool was_space = false;
  for (; s < end; ++s) {
    if (chars && std::strchr(chars, *s)) break;
    if (was_space && *s == ';') break;
    was_space = blank(*s);
  }
  return s;
}

// Reading: inih asks for one line at a time.
struct Reader {
  const IniDoc* doc;
  size_t pos = 0;
  int line = 0;
  int problem = 0;  // first line inih never saw whole
  IniProblem problem_kind = IniProblem::NONE;
  IniHandler handler = nullptr;
  void* user = nullptr;
  int refused = 0;
  // What a change needs: where the section and the key are.
  const char* section = nullptr;
  const char* key = nullptr;
  bool named_since_header = false;  // inih's "previous name": continuations follow it
  bool continuation = false;        // the line just served continues a value
  int header_line = 0;
  int section_last = 0;
  int key_line = 0;
  bool key_continued = false;
};

void note_header(Reader* r, const Line& l) {
  const char* s = content_start(l, r->line);
  const char* e = content_end(l, s);
  bool indented = s > l.begin;
  r->continuation = r->named_since_header && indented && s < e && *s != ';' && *s != '#';
  if (r->continuation || s == e || *s != '[') return;
  const char* close = find_or_comment(s + 1, e, "]");
  if (close == e) return;  // no ']': inih reports the line
  r->named_since_header = false;
  if (!r->section) return;
  size_t length = static_cast<size_t>(close - (s + 1));
  if (std::strlen(r->section) == length && strncasecmp(s + 1, r->section, length) == 0) {
    r->header_line = r->section_last = r->line;
  }
}

char* read_line(char* out, int room, void* stream) {
  Reader* r = static_cast<Reader*>(stream);
  const IniDoc& doc = *r->doc;
  if (r->pos >= doc.size) return nullptr;
  const char* begin = doc.text + r->pos;
  const void* nl = std::memchr(begin, '\n', doc.size - r->pos);
  size_t length =
      nl ? static_cast<size_t>(static_cast<const char*>(nl) - begin) + 1 : doc.size - r->pos;
  r->pos += length;
  ++r->line;
  bool whole = length < static_cast<size_t>(room) && length <= INI_DOC_MAX_LINE &&
               !std::memchr(begin, '\0', length);
  if (!whole) {  // inih would cut it or stop at the zero: it is not read at all
    if (!r->problem) {
      r->problem = r->line;
      r->problem_kind =
          std::memchr(begin, '\0', length) ? IniProblem::NOT_TEXT : IniProblem::LONG_LINE;
    }
    out[0] = '\0';
    r->continuation = false;
    return out;
  }
  std::memcpy(out, begin, length);
  out[length] = '\0';
  note_header(r, Line{begin, begin + length - (nl ? 1 : 0)});
  return out;
}

int on_value(void* user, const char* section, const char* key, const char* value) {
  Reader* r = static_cast<Reader*>(user);
  r->named_since_header = true;
  if (r->section && strcasecmp(section, r->section) == 0) {
    r->section_last = r->line;
    if (strcasecmp(key, r->key) == 0) {
      r->key_line = r->line;
      r->key_continued = r->continuation;
    }
  }
  if (r->handler && !r->handler(r->user, section, key, value, r->line)) {
    if (!r->refused) r->refused = r->line;
    return 0;
  }
  return 1;
}

// Replaces bytes [at, at + removed) of the text by the inserted bytes.
int splice(IniDoc* doc, size_t at, size_t removed, const char* inserted, size_t count) {
  size_t size = doc->size - removed + count;
  char* text = static_cast<char*>(mem_alloc(size + 1));
  if (!text) return -1;
  std::memcpy(text, doc->text, at);
  std::memcpy(text + at, inserted, count);
  std::memcpy(text + at + count, doc->text + at + removed, doc->size - at - removed);
  text[size] = '\0';
  mem_free(doc->text);
  doc->text = text;
  doc->size = size;
  return 0;
}

const char* line_break(const IniDoc& doc) {
  const void* nl = std::memchr(doc.text, '\n', doc.size);
  bool crlf = nl && nl != doc.text && static_cast<const char*>(nl)[-1] == '\r';
  return crlf ? "\r\n" : "\n";
}

// Adds lines after line n (0: at the end), giving the line before them its break if needed.
// The lines end in '\n', which becomes the text's own line break.
int insert_after(IniDoc* doc, int n, const char* lines) {
  const char* nl = line_break(*doc);
  Line l;
  size_t at = doc->size;
  if (n == 0 || !line_at(*doc, n, &l, &at)) at = doc->size;
  const bool needs_break = at > 0 && doc->text[at - 1] != '\n';
  char* buffer = static_cast<char*>(mem_alloc(2 * std::strlen(lines) + 3));
  if (!buffer) return -1;
  size_t count = 0;
  auto put = [&](char c) {
    if (c != '\n') {
      buffer[count++] = c;
      return;
    }
    for (const char* b = nl; *b; ++b) buffer[count++] = *b;
  };
  if (needs_break) put('\n');
  for (const char* s = lines; *s; ++s) put(*s);
  int r = splice(doc, at, 0, buffer, count);
  mem_free(buffer);
  return r;
}

}  // namespace

int ini_doc_set_text(IniDoc* doc, const char* text, size_t size) {
  char* copy = static_cast<char*>(mem_alloc(size + 1));
  if (!copy) return -1;
  std::memcpy(copy, text, size);
  copy[size] = '\0';
  ini_doc_free(doc);
  doc->text = copy;
  doc->size = size;
  return 0;
}

int ini_doc_read(const IniDoc* doc, IniHandler handler, void* user, IniProblem* problem) {
  Reader r;
  r.doc = doc;
  r.handler = handler;
  r.user = user;
  *problem = IniProblem::NONE;
  if (!doc->text) return 0;
  int syntax = ini_parse_stream(read_line, &r, on_value, &r);
  // inih also counts a refused value as an error of its line: the more telling kind wins.
  int line = 0;
  auto consider = [&](int at, IniProblem kind) {
    if (at > 0 && (!line || at < line)) {
      line = at;
      *problem = kind;
    }
  };
  consider(r.problem, r.problem_kind);
  consider(r.refused, IniProblem::REFUSED);
  consider(syntax, IniProblem::SYNTAX);
  return line;
}

int ini_doc_set(IniDoc* doc, const char* section, const char* key, const char* value) {
  if (!doc->text && ini_doc_set_text(doc, "", 0) < 0) return -1;
  Reader r;
  r.doc = doc;
  r.section = section;
  r.key = key;
  ini_parse_stream(read_line, &r, on_value, &r);
  Line l;
  size_t next = 0;
  if (r.key_line && !r.key_continued && line_at(*doc, r.key_line, &l, &next)) {
    const char* s = content_start(l, r.key_line);
    const char* e = content_end(l, s);
    const char* v = find_or_comment(s, e, "=:") + 1;
    const char* v_end = find_or_comment(v, e, nullptr);
    while (v < v_end && blank(*v)) ++v;
    while (v_end > v && blank(v_end[-1])) --v_end;
    size_t at = static_cast<size_t>(v - doc->text);
    return splice(doc, at, static_cast<size_t>(v_end - v), value, std::strlen(value));
  }
  size_t room = std::strlen(section) + std::strlen(key) + std::strlen(value) + 16;
  char* lines = static_cast<char*>(mem_alloc(room));
  if (!lines) return -1;
  if (r.section_last)
    std::snprintf(lines, room, "%s = %s\n", key, value);
  else
    std::snprintf(lines, room, "%s[%s]\n%s = %s\n", doc->size ? "\n" : "", section, key, value);
  int status = insert_after(doc, r.section_last, lines);
  mem_free(lines);
  return status;
}

void ini_doc_free(IniDoc* doc) {
  mem_free(doc->text);
  doc->text = nullptr;
  doc->size = 0;
}
