// The one key table of the game, read by both platforms: the key of every
// typed character (the terminal's decoder hands it the characters the
// keyboard sent, the page the characters the browser reported), and the
// names of the keys. Control characters with an editing meaning are keys of
// their own, Ctrl-C the break key among them; other control characters are
// control keys the line editor refuses with the bell; printable ASCII is
// itself, and a character beyond ASCII is its code page 437 byte, or refused
// where code page 437 cannot hold it.
#pragma once

#include <cstdint>

#include "console/keys.h"

namespace hv {

// Ctrl-L, which no prompt reads: each platform redraws its screen on it.
inline constexpr char32_t kRedrawCharacter = 12;

// The key of what cannot be typed at all (a character outside code page 437,
// a byte that does not decode): a control key the line editor refuses.
inline constexpr Key kRefusedKey{KeyCode::Control, 0};

// The game's key for a typed character, given by its code point.
Key keyForCharacter(char32_t c);

// What a typed control character (0 to 31, or 127) does, by name: the name
// of the game's key it gives, or "Redraw" for Ctrl-L.
const char* controlCharacterMeaning(std::uint8_t byte);

// The name of a key code ("Enter", "CtrlLeft"), as the page and the tests call it.
const char* keyName(KeyCode code);
// How many key codes there are: they run from 0 up to this, less one.
inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Delete) + 1;

}  // namespace hv
