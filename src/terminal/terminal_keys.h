// The keyboard as the terminal reports it, turned into Key values. ncurses
// decodes the sequences the terminfo entry names and hands over every other
// byte as it came; this decoder puts those bytes together again: characters
// of the locale's multibyte code, and the escape sequences the entry cannot
// describe (the keypad in application mode, F1 as PuTTY and rxvt send it,
// and any other complete sequence, which is an unknown function key). The
// back end owns the session, the waiting and the drawing; this file only
// binds keys in the session and decodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/keys.h"

namespace hv {

// What one key press asks of the terminal: a key for the game, or one of the
// two keys the terminal itself answers (Ctrl-L redraws, Ctrl-Z suspends).
struct TerminalInput {
  enum class Kind : std::uint8_t { Key, Redraw, Suspend };
  Kind kind = Kind::Key;
  Key key{};

  static constexpr TerminalInput of(Key key) { return {Kind::Key, key}; }
  friend constexpr bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

// The key codes ncurses gives Ctrl-Left, Ctrl-Right and Ctrl-End in this
// session; they are handed out at run time, so they differ from one entry to
// the next.
struct KeyBindings {
  int ctrlLeft = -1;
  int ctrlRight = -1;
  int ctrlEnd = -1;
};

// Binds, in the current ncurses session, the sequences of the common
// terminals that the entry lacks (Ctrl-Left, Ctrl-Right, Ctrl-End, Home and
// End variants), and unbinds the keypad's application-mode sequences so they
// reach the decoder as bytes, whatever the entry makes of them.
KeyBindings bindTerminalKeys();

// Decodes what wgetch returns, one result at a time. An escape sequence or a
// multibyte character may take several results; until it is complete the
// decoder holds it (pending), and when no more input comes within the escape
// delay the back end calls expire().
class KeyDecoder {
 public:
  explicit KeyDecoder(KeyBindings bindings = {}) : bindings_(bindings) {}

  // Takes one result of wgetch: a byte (0 to 255) or a curses key code
  // (KEY_RESIZE is the back end's own business and never comes here), and
  // appends whatever it completes.
  void feed(int input, std::vector<TerminalInput>& out);
  // Whether an escape sequence or a multibyte character is waiting for more.
  bool pending() const { return !escape_.empty() || !character_.empty(); }
  // No more input came within the escape delay: a lone Esc is the Esc key,
  // an unfinished sequence is Esc and the characters typed after it, and an
  // unfinished character is a byte refused.
  void expire(std::vector<TerminalInput>& out);

 private:
  // The key or terminal action of a curses key code.
  TerminalInput decodeKeyCode(int code) const;
  void feedByte(unsigned char byte, std::vector<TerminalInput>& out);
  void feedEscape(unsigned char byte, std::vector<TerminalInput>& out);
  void feedCharacter(unsigned char byte, std::vector<TerminalInput>& out);
  // Ends the escape sequence held as broken off: Esc, then its bytes typed one by one.
  void breakEscape(std::vector<TerminalInput>& out);
  // Refuses the character held (one refusal for its first byte) and decodes the bytes after it anew.
  void refuseCharacter(std::vector<TerminalInput>& out);

  KeyBindings bindings_;
  std::string escape_;     // Esc and the bytes after it, while a sequence is unfinished
  std::string character_;  // the bytes of an unfinished multibyte character
};

// The key of a complete escape sequence, Esc included, that ncurses left
// undecoded: the keypad keys of application mode (ESC O p to ESC O y, n, k,
// m, j, o, l, X and M) give their characters and Enter, F1's forms give F1,
// and any other sequence is an unknown function key.
Key decodeEscapeSequence(const std::string& sequence);

}  // namespace hv
