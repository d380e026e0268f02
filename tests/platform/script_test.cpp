// Scripted input lines and files.
#include "platform/script.h"

#include <cstdio>
#include <string>

#include "platform/mem.h"
#include "test_env.h"

namespace {

// Exercises the input script parser at two levels: script_parse_line on single strings, then
// script_load on files written to a temporary folder. A line gives 1 for an event, 0 when it is
// blank or a comment, and -1 with a reason when it is malformed; the loader gathers the events in
// file order and reports a refusal with the file name and line number. The loading tests compare
// mem_live_blocks before and after, so a freed script and a refused one must both leave no block
// behind.
TEST(ScriptLine, ValidLines) {
  struct Case {
    const char* line;
    int result;
    uint32_t frame = 0;
    ScriptKind kind = ScriptKind::KEY;
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    uint8_t code = 0;
    int16_t notches = 0;
  } cases[] = {
      {"0 mouse 1 639 199", 1, 0, ScriptKind::MOUSE, 1, 639, 199, 0},
      {"  12\tmouse 3 0 0  ", 1, 12, ScriptKind::MOUSE, 3, 0, 0, 0},
      {"4294967295 key 27", 1, 4294967295u, ScriptKind::KEY, 0, 0, 0, 27},
      {"5 key x", 1, 5, ScriptKind::KEY, 0, 0, 0, 'x'},
      {"5 key 0", 1, 5, ScriptKind::KEY, 0, 0, 0, 0},
      {"5 key 7", 1, 5, ScriptKind::KEY, 0, 0, 0, 7},  // all digits: a decimal code
      {"5 key #", 1, 5, ScriptKind::KEY, 0, 0, 0, '#'},
      {"6 key 255\r", 1, 6, ScriptKind::KEY, 0, 0, 0, 255},
      {"7 wheel 3", 1, 7, ScriptKind::WHEEL, 0, 0, 0, 0, 3},
      {"7 wheel -100", 1, 7, ScriptKind::WHEEL, 0, 0, 0, 0, -100},
      {"7 wheel 0", 1, 7, ScriptKind::WHEEL, 0, 0, 0, 0, 0},
      {"", 0},
      {"   \t", 0},
      {"# 0 key 27", 0},
      {"  # comment", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptEvent e;
    const char* reason = nullptr;
    ASSERT_EQ(script_parse_line(c.line, &e, &reason), c.result);
    // A result of 0 means the line held no event, so there are no fields to compare.
    if (c.result != 1) continue;
    EXPECT_EQ(e.frame, c.frame);
    EXPECT_EQ(e.kind, c.kind);
    // Only the fields that belong to the kind are compared. The zeros in a row's other columns are
    // fillers: "7 wheel -100" checks notches and says nothing of buttons, x, y or code.
    if (c.kind == ScriptKind::MOUSE) {
      EXPECT_EQ(e.buttons, c.buttons);
      EXPECT_EQ(e.x, c.x);
      EXPECT_EQ(e.y, c.y);
    } else if (c.kind == ScriptKind::WHEEL) {
      EXPECT_EQ(e.notches, c.notches);
    } else {
      EXPECT_EQ(e.code, c.code);
    }
  }
}

// Several rows sit one step past a limit that ValidLines accepts: x 640 against 639, y 200 against
// 199, key code 256 against 255, wheel 101 against 100. The frame 99999999999 does not fit 32
// bits, while 4294967295 does.
TEST(ScriptLine, MalformedLinesAreRefusedWithAReason) {
  const char* lines[] = {
      "mouse 1 2 3",     "x key 27",
      "-1 key 27",       "5",
      "5 mouse 1 2",     "5 mouse 1 2 3 4",
      "5 mouse 256 0 0", "5 mouse 1 640 0",
      "5 mouse 1 0 200", "5 mouse 1 -1 0",
      "5 mouse a 0 0",   "5 key",
      "5 key 256",       "5 key xy",
      "5 key 1 2",       "5 Key 27",
      "5 click 1 2 3",   "99999999999 key 1",
      "5 key 2a",        "0 key 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
      "5 wheel",         "5 wheel 101",
      "5 wheel -101",    "5 wheel +1",
      "5 wheel -",       "5 wheel 1 2",
  };
  for (const char* line : lines) {
    ScriptEvent e;
    // Starts null in each pass, so the later check proves that this very call set a reason.
    const char* reason = nullptr;
    EXPECT_EQ(script_parse_line(line, &e, &reason), -1) << line;
    EXPECT_NE(reason, nullptr) << line;
  }
  // Only the length is wrong here: without the 5000 blanks it would read as a plain "1 key 27".
  std::string long_line = "1 key " + std::string(5000, ' ') + "27";
  ScriptEvent e;
  const char* reason = nullptr;
  EXPECT_EQ(script_parse_line(long_line.c_str(), &e, &reason), -1);
}

// A drop's path is the rest of the line, inner blanks kept, up to 4095 bytes.
TEST(ScriptLine, DropLinesTakeTheRestOfTheLineAsThePath) {
  const std::string longest(4095, 'p');
  struct Case {
    std::string line;
    const char* path;  // null: refused
  } cases[] = {
      {"7 drop /tmp/my models/a b.GEO", "/tmp/my models/a b.GEO"},
      {"  8\tdrop\t  x.obj  \r", "x.obj"},
      {"9 drop drop key 1 2 3 4 5 6 7", "drop key 1 2 3 4 5 6 7"},
      {"9 drop " + longest, longest.c_str()},
      {"9 drop " + longest + "p", nullptr},
      {"9 drop", nullptr},
      {"9 drop  \t ", nullptr},
      {"9 dropx a", nullptr},
  };
  for (const Case& c : cases) {
    // Two of the lines run past 4000 characters, so the trace shows just the first 40.
    SCOPED_TRACE(c.line.substr(0, 40));
    ScriptEvent e;
    const char* reason = nullptr;
    int r = script_parse_line(c.line.c_str(), &e, &reason);
    if (!c.path) {
      EXPECT_EQ(r, -1);
      EXPECT_NE(reason, nullptr);
      continue;
    }
    ASSERT_EQ(r, 1) << reason;
    EXPECT_EQ(e.kind, ScriptKind::DROP);
    // The event gives the path as an offset and length within the caller's line, so that line is
    // needed to read it. For the x.obj row the path starts at index 11 and is 5 long, which leaves
    // out the blanks before it and the blanks and carriage return after it.
    EXPECT_EQ(c.line.substr(e.path_at, e.path_length), c.path);
  }
}

// Writes in binary mode, so the "\r\n" endings in the tests reach the loader unchanged on any
// system. The name is fixed: a second call in the same folder replaces the first file, and the
// refusal test looks for "input.txt" in the message.
std::string write_file(const TempFolder& dir, const char* text) {
  std::string path = dir / "input.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(text, f);
  std::fclose(f);
  return path;
}

TEST(ScriptFile, LoadsEventsInOrder) {
  TempFolder dir;
  std::string path = write_file(
      dir, "# demo\n0 mouse 1 10 20\n\n0 key q\n3 key 27\n3 mouse 0 5 5\n4 drop a b.GEO\r\n");
  long before = mem_live_blocks();
  InputScript s;
  char message[256] = "";
  ASSERT_EQ(script_load(&s, path.c_str(), message, sizeof message), 0) << message;
  // Seven lines give five events, as the comment and the empty line are dropped. Frames 0 and 3
  // each appear twice: equal frame numbers are allowed and keep their order in the file.
  ASSERT_EQ(s.count, 5u);
  EXPECT_EQ(s.events[0].kind, ScriptKind::MOUSE);
  EXPECT_EQ(s.events[1].code, 'q');
  EXPECT_EQ(s.events[2].frame, 3u);
  EXPECT_EQ(s.events[3].x, 5);
  EXPECT_EQ(s.events[4].kind, ScriptKind::DROP);
  EXPECT_STREQ(s.events[4].path, "a b.GEO");
  script_free(&s);
  EXPECT_EQ(s.events, nullptr);
  EXPECT_EQ(mem_live_blocks(), before);
}

TEST(ScriptFile, RefusalNamesTheFileAndLine) {
  struct Case {
    const char* text;
    const char* want;  // in the message
  } cases[] = {
      {"0 key 1\n# fine\n2 mouse 1 700 0\n", "input.txt line 3: X must be 0 to 639"},
      {"5 key 1\n4 key 2\n", "line 2: frame numbers must not go down"},
      {"0 key 1\r\n0 jump\r\n", "line 2: expected"},
  };
  TempFolder dir;
  long before = mem_live_blocks();
  for (const Case& c : cases) {
    std::string path = write_file(dir, c.text);
    InputScript s;
    char message[256] = "";
    EXPECT_EQ(script_load(&s, path.c_str(), message, sizeof message), -1);
    EXPECT_NE(std::string(message).find(c.want), std::string::npos) << message;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(std::string(message).rfind("ZOLT_INPUT: ", 0), 0u) << message;
    EXPECT_EQ(std::string(message).find('\n'), std::string::npos);
  }
  // No script_free was called after the refusals, so a failed load must itself release whatever it
  // had allocated.
  EXPECT_EQ(mem_live_blocks(), before);
}

TEST(ScriptFile, MissingFileAndOutOfMemory) {
  TempFolder dir;
  InputScript s;
  char message[256] = "";
  EXPECT_EQ(script_load(&s, (dir / "none.txt").c_str(), message, sizeof message), -1);
  EXPECT_NE(std::string(message).find("none.txt"), std::string::npos);
  long before = mem_live_blocks();
  // The nth allocation is made to fail. With n = 2 the events are already allocated when the
  // path's copy fails, so the loader has to give them back.
  for (long n : {1, 2}) {  // the events, then the drop's path
    std::string path = write_file(dir, "0 key 1\n0 drop x.GEO\n");
    mem_fail_at(n);
    EXPECT_EQ(script_load(&s, path.c_str(), message, sizeof message), -1);
    // Switches the forced failure off again before the results are checked and the next pass
    // begins.
    mem_fail_at(0);
    EXPECT_NE(std::string(message).find("out of memory"), std::string::npos);
    EXPECT_EQ(mem_live_blocks(), before);
  }
}

}  // namespace
