// Tokens of the object files: limits, whitespace, the end of the stream, conversions.

#include "model/token.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads every token of text with the given limit.
std::vector<std::string> tokens_of(const std::string& text, int limit) {
  // A temporary file, which the system deletes when it is closed.
  FILE* file = tmpfile();
  fwrite(text.data(), 1, text.size(), file);
  TokenStream stream{};
  // The file position is at the end after the write and nothing here rewinds it, so
  // token_stream_init has to take reading back to the start.
  EXPECT_EQ(token_stream_init(stream, file), 0);
  std::vector<std::string> out;
  // One byte more than the longest token, for the terminating null. The limit passed in must
  // therefore not exceed TOKEN_MAX.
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
  // A token that reaches the limit is cut there and the rest is read as the next token: "3DG1x"
  // gives "3DG1" and "x".
  EXPECT_EQ(tokens_of("3DG1x 3", TOKEN_MAGIC_MAX), (V{"3DG1", "x", "3"}));
  // A token that exactly fills the limit leaves no empty token behind it.
  EXPECT_EQ(tokens_of("3DG1 3", TOKEN_MAGIC_MAX), (V{"3DG1", "3"}));
}

TEST(Token, LongRunReadsAsTwoButSkipsAsOne) {
  // One digit more than TOKEN_MAX allows, so reading splits it into 30 digits and 1.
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
  // skip_token has no limit and passes the whole run of 31 digits at once, so the next read gives
  // "5". Mixing up the two calls on a long token would put a reader one token out of step.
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
  // Five bytes cover "12 34" exactly, so the second token ends at the limit of the stream and not
  // at a space. The bytes of " 56" must not be reached.
  stream.size = 5;  // as for an archive member followed by other bytes
  char buffer[TOKEN_MAX + 1];
  EXPECT_EQ(read_token(stream, buffer, TOKEN_MAX), 2);
  EXPECT_EQ(read_token(stream, buffer, TOKEN_MAX), 2);
  EXPECT_STREQ(buffer, "34");
  // At the end the result is 0 and the buffer holds an empty string, not the previous token.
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
  // Conversion takes an optional sign and the digits up to the first other character, so "5.9"
  // gives 5. Without digits the result is 0, and values outside int32_t stop at its limits.
  for (const Case& c : cases) EXPECT_EQ(token_to_int(c.text), c.value) << c.text;
}

TEST(Token, DoubleConversion) {
  struct Case {
    const char* text;
    bool converts;
    double value;
  } cases[] = {{"1.5", true, 1.5}, {"-2", true, -2.0}, {"1e3", true, 1000.0}, {".25x", true, 0.25},
               {"x", false, 0.0},  {"", false, 0.0},   {"-", false, 0.0}};
  // As with integers, trailing characters are ignored (".25x" gives 0.25), but here text without a
  // number is reported by a false result.
  for (const Case& c : cases) {
    double value = 0.0;
    EXPECT_EQ(token_to_double(c.text, &value), c.converts) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// The quick path for plain decimals must give exactly what strtod gives, bit for bit.
TEST(Token, DoubleConversionMatchesStrtodExactly) {
  std::vector<std::string> texts = {"0.1",
                                    "-0",
                                    "-0.0",
                                    "1.",
                                    ".5",
                                    "+3.25",
                                    "0.3",
                                    "2.675",
                                    "1e3",
                                    "1.2.3",
                                    "-.125",
                                    "9007199254740993",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.000000000000001",
                                    "99999999999999.9",
                                    "-4.37114e-08"};
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same texts on every run,
  // so a failure can be repeated.
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    std::string t = next() % 2 ? "-" : "";
    // The first loop runs to whole inclusive, giving 1 to 9 digits before the point; the second
    // gives 0 to 8 after it. Texts thus have up to 17 digits and may end in the point.
    int whole = static_cast<int>(next() % 9), fraction = static_cast<int>(next() % 9);
    for (int k = 0; k <= whole; ++k) t += static_cast<char>('0' + next() % 10);
    t += '.';
    for (int k = 0; k < fraction; ++k) t += static_cast<char>('0' + next() % 10);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    // A starting value other than zero exposes a conversion that reports success without storing a
    // result.
    double value = 42.0;
    ASSERT_TRUE(token_to_double(t.c_str(), &value)) << t;
    double expected = strtod(t.c_str(), nullptr);
    // Compared as bytes because == treats -0.0 and 0.0 as equal, and the sign of "-0" must
    // survive.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << t << " " << value << " " << expected;
  }
}

}  // namespace
