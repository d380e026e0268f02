#pragma once
// Whitespace-separated tokens of the object files, read byte by byte from a stream that
// stops at the end of its file or archive member, and their number conversions.

#include <cstdint>
#include <cstdio>

constexpr int TOKEN_MAX = 30;       // longest token; a longer run reads as several
constexpr int TOKEN_MAGIC_MAX = 4;  // the magic is read with this limit

// A file or archive member opened through the resource layer. Nothing past `size`
// is read, so an archive member ends where its own bytes end, as a loose file does.
struct TokenStream {
  FILE* file;
  int32_t position;  // bytes consumed, counted from the start of the file or member
  int32_t size;      // length of the file or member
};

// Measures the stream (seek to the end, tell, seek back); 0, or -1 when it cannot be.
int token_stream_init(TokenStream& stream, FILE* file);
// Seeks to a position counted from the start; 0, or the seek's non-zero result.
int token_stream_seek(TokenStream& stream, int32_t position);
// True once every byte of the file or member was consumed or a read failed.
bool token_at_end(const TokenStream& stream);
// Bytes not yet consumed.
int32_t token_bytes_left(const TokenStream& stream);

// Reads the next token into buffer (max_length + 1 bytes); returns its length, 0 at the end.
// After max_length characters the rest of the run stays in the stream for the next call.
int read_token(TokenStream& stream, char* buffer, int max_length);
// Skips the next token whatever its length; 1 when there was one, 0 at the end.
int skip_token(TokenStream& stream);

// Signed decimal: an optional sign, then digits up to the first other character; 0 without
// digits. Values beyond 32 bits saturate.
int32_t token_to_int(const char* token);
// Decimal floating point as "%lf" reads it; false when the token does not start with a number.
bool token_to_double(const char* token, double* value);
