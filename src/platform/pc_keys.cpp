// Key codes of the PC keyboard.
#include "platform/pc_keys.h"

namespace {

// Alt+letter gives the letter key's scan code: the rows Q..P, A..L and Z..M.
constexpr uint8_t LETTER_SCAN[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// The zero key ends the row on the keyboard, so its code follows that of 9: Alt+1 gives 120, Alt+9
// gives 128 and Alt+0 gives 129.
constexpr int ALT_DIGIT_SCAN = 120;  // Alt+1 .. Alt+9, then Alt+0
constexpr int SHIFT_F1_SCAN = 84;
constexpr int CTRL_F1_SCAN = 94;
constexpr int ALT_F1_SCAN = 104;

PcKeyCode character(int code) {
  return {code, false};
}
PcKeyCode extended(int scan) {
  return {scan, true};
}

// n counts from 0 for F1. The first modifier that matches decides, so Ctrl+Shift+F3 (n = 2) gives
// 94 + 2 = 96 and the Shift is ignored.
PcKeyCode function_key(int n, unsigned modifiers) {
  if (modifiers & PCKEY_ALT) return extended(ALT_F1_SCAN + n);
  if (modifiers & PCKEY_CTRL) return extended(CTRL_F1_SCAN + n);
  if (modifiers & PCKEY_SHIFT) return extended(SHIFT_F1_SCAN + n);
  return extended(PCKEY_F1 - PCKEY_BASE + n);
}

}  // namespace

PcKeyCode pc_key_code(int key, unsigned modifiers) {
  if (key >= 'a' && key <= 'z') {
    if (modifiers & PCKEY_ALT) return extended(LETTER_SCAN[key - 'a']);
    // Ctrl with a letter gives the letter's place in the alphabet: Ctrl+C is 3 and Ctrl+Z is 26.
    if (modifiers & PCKEY_CTRL) return character(key - 'a' + 1);
    return {};
  }
  if (key >= '0' && key <= '9') {
    if (modifiers & PCKEY_ALT) return extended(ALT_DIGIT_SCAN + (key == '0' ? 9 : key - '1'));
    return {};
  }
  if (key >= PCKEY_F1 && key <= PCKEY_F10) return function_key(key - PCKEY_F1, modifiers);
  // The function keys have already returned, so the keys left here give their plain scan code
  // whatever modifiers are held. PCKEY_BASE itself is shut out because its code would be 0, which
  // means no key.
  if (key > PCKEY_BASE && key < PCKEY_BASE + 0x100) return extended(key - PCKEY_BASE);
  if (key == 27 || key == 13 || key == 8 || key == 9) return character(key);
  return {};
}
