// Keys as the game knows them, decoded once by the terminal back end.
// Nothing outside the back end ever sees a raw curses key code.
#pragma once

#include <cstdint>

namespace hv {

enum class KeyCode : std::uint8_t {
  Character,  // a key that gives a character: `byte` holds it (code page 437 above 127)
  Control,    // a control character with no editing meaning: `byte` holds it
  Enter,
  Backspace,
  Tab,
  Escape,
  Break,          // Ctrl-C
  F1,             // F1, also with Shift, Ctrl or Alt
  OtherFunction,  // F2 and beyond: `byte` holds the function key number
  Left,
  Right,
  Up,
  Down,
  CtrlLeft,
  CtrlRight,
  Home,
  End,
  CtrlEnd,
  PageUp,
  PageDown,
  Insert,
  Delete,
};

struct Key {
  KeyCode code = KeyCode::Character;
  std::uint8_t byte = 0;

  static constexpr Key character(std::uint8_t c) { return {KeyCode::Character, c}; }
  static constexpr Key of(KeyCode code) { return {code, 0}; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

}  // namespace hv
