#pragma once
// The codes a PC keyboard gave a DOS program for a key and the shift keys held with it:
// a character code, or 0 followed by a scan code for keys without a character. Backends
// name keys portably: characters by their code (lower-case letters, digits, Escape 27,
// Enter 13, Backspace 8, Tab 9), other keys by the PCKEY_ names below.

#include <cstdint>

constexpr unsigned PCKEY_SHIFT = 1;
constexpr unsigned PCKEY_CTRL = 2;
constexpr unsigned PCKEY_ALT = 4;

// Keys without a character, numbered past the characters by their plain scan code.
constexpr int PCKEY_BASE = 0x100;
constexpr int PCKEY_F1 = PCKEY_BASE + 59;  // F1 .. F10 follow on
constexpr int PCKEY_F10 = PCKEY_BASE + 68;
constexpr int PCKEY_HOME = PCKEY_BASE + 71;
constexpr int PCKEY_UP = PCKEY_BASE + 72;
constexpr int PCKEY_PAGE_UP = PCKEY_BASE + 73;
constexpr int PCKEY_LEFT = PCKEY_BASE + 75;
constexpr int PCKEY_RIGHT = PCKEY_BASE + 77;
constexpr int PCKEY_END = PCKEY_BASE + 79;
constexpr int PCKEY_DOWN = PCKEY_BASE + 80;
constexpr int PCKEY_PAGE_DOWN = PCKEY_BASE + 81;
constexpr int PCKEY_INSERT = PCKEY_BASE + 82;
constexpr int PCKEY_DELETE = PCKEY_BASE + 83;

struct PcKeyCode {
  int code = 0;           // 0: the key gives nothing here
  bool extended = false;  // true: it arrives as 0, then code (a scan code)
};

// The code of a key pressed with the given PCKEY_ modifiers. Alt wins over Ctrl, and
// Ctrl over Shift. Letters and digits without Ctrl or Alt give nothing: they arrive as
// typed text.
PcKeyCode pc_key_code(int key, unsigned modifiers);
