// The keyboard as the terminal reports it, turned into Key values. ncurses
// decodes the sequences the terminfo entry names and hands over every other
// byte as it came; this decoder puts those bytes together again: characters
// of the locale's multibyte code, and the escape sequences the entry cannot
// describe (the cursor keys in the mode the entry does not name, the keypad
// in application mode, the editing and function keys as VT220-style
// terminals send them, F1 as PuTTY and rxvt send it). Esc with a key right
// after it is Alt and that key; any key without a meaning for the game (an
// Alt key, an unknown complete sequence) is one refused key, however many
// bytes it took. What a terminal reports that is not a key at all (mouse
// reports in every form, focus reports, paste brackets, answers to queries)
// is read whole and dropped. The back end owns the session, the waiting and
// the drawing; this file only binds keys in the session and decodes.
#pragma once

#include <cstdint>
#include <optional>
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
// End variants), and unbinds the keypad's application-mode sequences and the
// mouse report's start so they reach the decoder as bytes, whatever the
// entry makes of them.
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
  // Whether an escape sequence, a mouse report or a multibyte character is waiting for more.
  bool pending() const { return !escape_.empty() || !character_.empty() || mouseLeft_ > 0; }
  // No more input came within the escape delay: a lone Esc is the Esc key
  // (after another Esc, Alt and Esc: refused), an unfinished sequence is one
  // refused key, an unfinished mouse report is dropped, and an unfinished
  // character is a byte refused.
  void expire(std::vector<TerminalInput>& out);

 private:
  // The key or terminal action of a curses key code; nothing for a report.
  std::optional<TerminalInput> decodeKeyCode(int code) const;
  void feedByte(unsigned char byte, std::vector<TerminalInput>& out);
  void feedEscape(unsigned char byte, std::vector<TerminalInput>& out);
  void feedCharacter(unsigned char byte, std::vector<TerminalInput>& out);
  // Takes one byte of a mouse report's three coordinates, a character each.
  void feedMouse(unsigned char byte, std::vector<TerminalInput>& out);
  // Appends a completed input: as it is, or where it came right after an
  // Esc, as that Alt key (refused, but for F1, the break key and the
  // terminal's own Ctrl-L and Ctrl-Z, which keep their meaning).
  void emit(TerminalInput input, std::vector<TerminalInput>& out);
  // Ends the escape sequence held as broken off: one refused key.
  void breakEscape(std::vector<TerminalInput>& out);
  // Refuses the character held (one refusal for its first byte) and decodes the bytes after it anew.
  void refuseCharacter(std::vector<TerminalInput>& out);

  KeyBindings bindings_;
  std::string escape_;      // Esc and the bytes after it, while a sequence is unfinished
  std::string character_;   // the bytes of an unfinished multibyte character
  bool alt_ = false;        // the key being completed came right after an Esc
  int mouseLeft_ = 0;       // coordinates of a mouse report (ESC [ M and three) still to come
  bool mouseLead_ = false;  // the last coordinate byte began a two-byte character
};

// What a complete escape sequence (Esc included) that ncurses left undecoded
// stands for: a key, or nothing where it is a report and no key at all. The
// cursor keys in both modes (ESC [ A and ESC O A), Home and End, the
// VT220-style editing and function keys (ESC [ 2 ~, ESC [ 15 ~), the keypad
// keys of application mode (ESC O p to ESC O y, n, k, m, j, o, l, X and M:
// their characters and Enter), F1's forms (F1), and Ctrl-Left, Ctrl-Right
// and Ctrl-End as xterm sends them give their keys; mouse, focus and paste
// reports and the answers to queries give nothing; any other sequence is a
// key without a meaning (kRefusedKey).
std::optional<Key> decodeEscapeSequence(const std::string& sequence);

}  // namespace hv
