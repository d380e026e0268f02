// Object file tokens: whitespace is 9 to 13 and the space, line structure means nothing.

#include "model/token.h"

#include <cstdlib>

#include "gfx2d/archive.h"

namespace {

bool is_space(int c) {
  return c == ' ' || (c >= 9 && c <= 13);
}

int next_byte(TokenStream& stream) {
  if (stream.position >= stream.size) return EOF;
  int c = getc_unlocked(stream.file);  // one thread reads the stream
  if (c == EOF) {
    stream.position = stream.size;  // a read error or a short file ends the stream too
    return EOF;
  }
  ++stream.position;
  return c;
}

// Skips whitespace; returns the first byte of the token, or EOF.
int first_byte(TokenStream& stream) {
  int c = next_byte(stream);
  while (c != EOF && is_space(c)) c = next_byte(stream);
  return c;
}

}  // namespace

int token_stream_init(TokenStream& stream, FILE* file) {
  stream.file = file;
  stream.position = 0;
  stream.size = 0;
  if (res_seek(file, 0, SEEK_END) != 0) return -1;
  int32_t size = res_tell(file);
  if (size < 0 || res_seek(file, 0, SEEK_SET) != 0) return -1;
  stream.size = size;
  return 0;
}

int token_stream_seek(TokenStream& stream, int32_t position) {
  int result = res_seek(stream.file, position, SEEK_SET);
  if (result == 0) stream.position = position;
  return result;
}

bool token_at_end(const TokenStream& stream) {
  return stream.position >= stream.size;
}

int32_t token_bytes_left(const TokenStream& stream) {
  return stream.size - stream.position;
}

int read_token(TokenStream& stream, char* buffer, int max_length) {
  int length = 0;
  int c = first_byte(stream);
  while (c != EOF && !is_space(c)) {
    buffer[length++] = static_cast<char>(c);
    if (length == max_length) break;  // the next byte stays unread
    c = next_byte(stream);
  }
  buffer[length] = '\0';
  return length;
}

int skip_token(TokenStream& stream) {
  int c = first_byte(stream);
  if (c == EOF) return 0;
  while (c != EOF && !is_space(c)) c = next_byte(stream);
  return 1;
}

int32_t token_to_int(const char* token) {
  bool negative = *token == '-';
  if (*token == '-' || *token == '+') ++token;
  int64_t value = 0;
  for (; *token >= '0' && *token <= '9'; ++token) {
    value = value * 10 + (*token - '0');
    if (value > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

namespace {

constexpr double POWERS_OF_TEN[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Plain decimals of at most 15 digits ("-12.375"): the digits form an exact integer and a
// power of ten up to 1e15 is exact, so one division rounds exactly as strtod does.
bool plain_decimal(const char* token, double* value) {
  const char* p = token;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t digits = 0;
  int count = 0, fraction = -1;
  for (; *p != '\0'; ++p) {
    if (*p == '.' && fraction < 0) {
      fraction = 0;
      continue;
    }
    if (*p < '0' || *p > '9' || ++count > 15) return false;
    digits = digits * 10 + (*p - '0');
    if (fraction >= 0) ++fraction;
  }
  if (count == 0) return false;
  double result = static_cast<double>(digits) / POWERS_OF_TEN[fraction < 0 ? 0 : fraction];
  *value = negative ? -result : result;
  return true;
}

}  // namespace

bool token_to_double(const char* token, double* value) {
  if (plain_decimal(token, value)) return true;
  // strtod reads exactly the numbers that "%lf" reads: exponents, hexadecimal, inf, nan,
  // and a number followed by other characters.
  char* end = nullptr;
  double result = strtod(token, &end);
  if (end == token) return false;
  *value = result;
  return true;
}
