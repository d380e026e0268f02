// The PC keyboard's codes for keys with Shift, Ctrl and Alt.
#include "platform/pc_keys.h"

#include <gtest/gtest.h>

namespace {

// Runs pc_key_code over a table of keys and modifier sets and compares the code and the extended
// flag of each result. The modifiers are bits, so a row can combine them with |, and the short
// names here keep the table readable.
constexpr unsigned NONE = 0, SHIFT = PCKEY_SHIFT, CTRL = PCKEY_CTRL, ALT = PCKEY_ALT;

// Ctrl with a letter gives its place in the alphabet: x is 24. Function keys count up from a base
// set by the modifier: F1 is 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt. With all
// three held Alt wins, so F3 gives 104 + 2 = 106.
TEST(PcKeys, CodesOfKeysAndTheirShiftKeys) {
  struct Case {
    int key;
    unsigned modifiers;
    int code;  // 0: nothing (typed text carries it)
    bool extended;
  } cases[] = {
      {'x', NONE, 0, false},        {'x', SHIFT, 0, false},
      {'q', ALT, 16, true},         {'p', ALT, 25, true},
      {'a', ALT, 30, true},         {'l', ALT, 38, true},
      {'z', ALT, 44, true},         {'x', ALT, 45, true},
      {'m', ALT, 50, true},         {'x', ALT | SHIFT, 45, true},
      {'x', ALT | CTRL, 45, true},  {'a', CTRL, 1, false},
      {'x', CTRL, 24, false},       {'z', CTRL | SHIFT, 26, false},
      {'1', NONE, 0, false},        {'1', ALT, 120, true},
      {'9', ALT, 128, true},        {'0', ALT, 129, true},
      {'5', CTRL, 0, false},        {PCKEY_F1, NONE, 59, true},
      {PCKEY_F10, NONE, 68, true},  {PCKEY_F1, SHIFT, 84, true},
      {PCKEY_F10, SHIFT, 93, true}, {PCKEY_F1, CTRL, 94, true},
      {PCKEY_F10, CTRL, 103, true}, {PCKEY_F1, ALT, 104, true},
      {PCKEY_F10, ALT, 113, true},  {PCKEY_F1 + 2, ALT | CTRL | SHIFT, 106, true},
      {PCKEY_UP, NONE, 72, true},   {PCKEY_DELETE, CTRL, 83, true},
      {27, NONE, 27, false},        {13, ALT, 13, false},
      {8, CTRL, 8, false},          {9, SHIFT, 9, false},
      {'-', ALT, 0, false},         {0, NONE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
    const PcKeyCode got = pc_key_code(c.key, c.modifiers);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.extended, c.extended);
  }
}

}  // namespace
