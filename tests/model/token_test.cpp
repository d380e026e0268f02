// Tokens of the object files: limits, whitespace, the end of the stream, conversions.

#include "model/token.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads every token of text with the given limit.
std::vector<std::string> tokens_of(const std::string& text, int limit) {
  FILE* file = tmpfile();
  fwrite(text.data(), 1, text.size(), file);
  TokenStream stream{};
  EXPECT_EQ(token_stream_init(stream, file), 0);
  std::vector<std::string> out;
  char buffer[TOKEN_MAX + 1];
  while (read_token(stream, buffer, limit) > 0) out.push_back(buffer);
  fclose(file);
  return out;
}

TEST(Token, SplitsOnEveryWhitespaceByte) {
  using V = std::vector<std::string>;
  EXPECT_EQ(tokens_of("a b\tc\nd\ve\ff\rg", TOKEN_MAX), (V{"a", "b", "c", "d", "e", "f", "g"}));
  EXPECT_EQ(tokens_of("  \n\n 12 \r\n", TOKEN_MAX), V{"12"});
  EXPECT_EQ(tokens_of(" \t\n", TOKEN_MAX), V{});
  EXPECT_EQ(tokens_of("3DG1x 3", TOKEN_MAGIC_MAX), (V{"3DG1", "x", "3"}));
  EXPECT_EQ(tokens_of("3DG1 3", TOKEN_MAGIC_MAX), (V{"3DG1", "3"}));
}

TEST(Token, LongRunReadsAsTwoButSkipsAsOne) {
  std::string run(31, '7');
  EXPECT_EQ(tokens_of(run + " 5", TOKEN_MAX),
            (std::vector<std::string>{std::string(30, '7'), "7", "5"}));
  EXPECT_EQ(tokens_of(std::string(30, '7') + " 5", TOKEN_MAX),
            (std::vector<std::string>{std::string(30, '7'), "5"}));

  FILE* file = tmpfile();
  std::string text = run + " 5";
  fwrite(text.data(), 1, text.size(), file);
  TokenStream stream{};
  ASSERT_EQ(token_stream_init(stream, file), 0);
  EXPECT_EQ(skip_token(stream), 1);
  char buffer[TOKEN_MAX + 1];
  EXPECT_EQ(read_token(stream, buffer, TOKEN_MAX), 1);
  EXPECT_STREQ(buffer, "5");
  EXPECT_EQ(skip_token(stream), 0);
  EXPECT_TRUE(token_at_end(stream));
  fclose(file);
}

TEST(Token, StreamStopsAtItsSize) {
  FILE* file = tmpfile();
  fputs("12 34 56", file);
  TokenStream stream{};
  ASSERT_EQ(token_stream_init(stream, file), 0);
  stream.size = 5;  // as for an archive member followed by other bytes
  char buffer[TOKEN_MAX + 1];
  EXPECT_EQ(read_token(stream, buffer, TOKEN_MAX), 2);
  EXPECT_EQ(read_token(stream, buffer, TOKEN_MAX), 2);
  EXPECT_STREQ(buffer, "34");
  EXPECT_EQ(read_token(stream, buffer, TOKEN_MAX), 0);
  EXPECT_STREQ(buffer, "");
  fclose(file);
}

TEST(Token, IntegerConversion) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"0", 0},
               {"17", 17},
               {"-3", -3},
               {"+9", 9},
               {"12abc", 12},
               {"x12", 0},
               {"", 0},
               {"-", 0},
               {"5.9", 5},
               {"-0", 0},
               {"65536", 65536},
               {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(token_to_int(c.text), c.value) << c.text;
}

TEST(Token, DoubleConversion) {
  struct Case {
    const char* text;
    bool converts;
    double value;
  } cases[] = {{"1.5", true, 1.5}, {"-2", true, -2.0}, {"1e3", true, 1000.0}, {".25x", true, 0.25},
               {"x", false, 0.0},  {"", false, 0.0},   {"-", false, 0.0}};
  for (const Case& c : cases) {
    double value = 0.0;
    EXPECT_EQ(token_to_double(c.text, &value), c.converts) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
