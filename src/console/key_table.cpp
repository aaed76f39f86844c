// The key table: control characters as the terminal has always read them
// (Enter from Ctrl-M or Ctrl-J, Backspace from Ctrl-H or DEL, Tab from
// Ctrl-I, Esc from Ctrl-[ and the break key from Ctrl-C), and every other
// character through code page 437.
#include "console/key_table.h"

#include <array>

#include "console/cp437.h"

namespace hv {

Key keyForCharacter(char32_t c) {
  switch (c) {
    case 13:
    case 10: return Key::of(KeyCode::Enter);
    case 9: return Key::of(KeyCode::Tab);
    case 27: return Key::of(KeyCode::Escape);
    case 8:
    case 127: return Key::of(KeyCode::Backspace);
    case 3: return Key::of(KeyCode::Break);
    default: break;
  }
  if (c < 32) return Key{KeyCode::Control, static_cast<std::uint8_t>(c)};
  if (c < 127) return Key::character(static_cast<std::uint8_t>(c));
  if (const auto byte = cp437FromUnicode(c)) return Key::character(*byte);
  return kRefusedKey;
}

const char* controlCharacterMeaning(std::uint8_t byte) {
  return byte == kRedrawCharacter ? "Redraw" : keyName(keyForCharacter(byte).code);
}

const char* keyName(KeyCode code) {
  // In the order of KeyCode.
  static constexpr std::array<const char*, kKeyCodeCount> kNames = {
      "Character",     "Control", "Enter",  "Backspace", "Tab",    "Escape",   "Break",     "F1",
      "OtherFunction", "Left",    "Right",  "Up",        "Down",   "CtrlLeft", "CtrlRight", "Home",
      "End",           "CtrlEnd", "PageUp", "PageDown",  "Insert", "Delete",
  };
  const auto index = static_cast<std::size_t>(code);
  return index < kNames.size() ? kNames[index] : "Unknown";
}

}  // namespace hv
