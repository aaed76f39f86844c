// The keyboard as the terminal reports it, turned into Key values. The back
// end reads the terminal's input itself, in blocks, and hands every byte to
// this decoder, which puts them together again: characters of the locale's
// multibyte code, the sequences the terminfo entry names for its keys, and
// the escape sequences the entry cannot describe (the cursor keys in the
// mode the entry does not name, the keypad in application mode, the editing
// and function keys as VT220-style terminals send them, F1 as PuTTY and
// rxvt send it). Esc with a key right after it is Alt and that key; any key
// without a meaning for the game (an Alt key, an unknown complete sequence)
// is one refused key, however many bytes it took. What a terminal reports
// that is not a key at all (mouse reports in every form, focus reports,
// paste brackets, answers to queries) is read whole and dropped. The back
// end owns the session, the waiting and the drawing; this file only reads
// the entry's keys and decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The keys a terminfo entry names, by the sequences (each beginning with
// Esc) the terminal sends for them; they come before the decoder's own
// reading of a sequence, as the entry knows its terminal best.
class EntryKeys {
 public:
  // Adds a sequence and its key; a sequence already named keeps its first key.
  void add(std::string sequence, TerminalInput input);
  // The key named by exactly this sequence, if any.
  const TerminalInput* find(std::string_view sequence) const;
  // Whether a longer sequence of the entry begins with this one.
  bool continues(std::string_view sequence) const;
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<std::pair<std::string, TerminalInput>> keys_;  // kept in the order of their sequences
};

// The keys of the current terminfo entry (that of the session): every key
// capability the entry gives a sequence beginning with Esc, as the key the
// game knows it as (kcuu1 Up, kf1 F1, kLFT5 Ctrl-Left) or else as a key
// without a meaning; the keypad's application-mode sequences and the mouse
// report's start are left to the decoder, whatever the entry makes of them.
EntryKeys readEntryKeys();

// Decodes the terminal's input a byte at a time. An escape sequence or a
// multibyte character may take several bytes; until it is complete the
// decoder holds it (pending), and when no more input comes within the escape
// delay the back end calls expire().
class KeyDecoder {
 public:
  explicit KeyDecoder(EntryKeys entry = {}) : entry_(std::move(entry)) {}

  // Takes one byte of input and appends whatever it completes.
  void feed(unsigned char byte, std::vector<TerminalInput>& out);
  // Whether an escape sequence, a mouse report or a multibyte character is waiting for more.
  bool pending() const { return !escape_.empty() || !character_.empty() || mouseLeft_ > 0; }
  // No more input came within the escape delay: a lone Esc is the Esc key
  // (after another Esc, Alt and Esc: refused), a sequence the entry names is
  // its key, any other unfinished sequence is one refused key, an unfinished
  // mouse report is dropped, and an unfinished character is a byte refused.
  void expire(std::vector<TerminalInput>& out);

 private:
  void feedEscape(unsigned char byte, std::vector<TerminalInput>& out);
  // Reads the sequence held by its grammar once the entry names nothing it could be.
  void feedGrammar(unsigned char byte, std::vector<TerminalInput>& out);
  void feedCharacter(unsigned char byte, std::vector<TerminalInput>& out);
  // Takes one byte of a mouse report's three coordinates, a character each.
  void feedMouse(unsigned char byte, std::vector<TerminalInput>& out);
  // Appends a completed input: as it is, or where it came right after an
  // Esc, as that Alt key (refused, but for F1, the break key and the
  // terminal's own Ctrl-L and Ctrl-Z, which keep their meaning).
  void emit(TerminalInput input, std::vector<TerminalInput>& out);
  // Ends the escape sequence held: the entry's key where it names one, else one refused key.
  void breakEscape(std::vector<TerminalInput>& out);
  // Refuses the character held (one refusal for its first byte) and decodes the bytes after it anew.
  void refuseCharacter(std::vector<TerminalInput>& out);

  EntryKeys entry_;
  std::string escape_;      // Esc and the bytes after it, while a sequence is unfinished
  std::string character_;   // the bytes of an unfinished multibyte character
  bool alt_ = false;        // the key being completed came right after an Esc
  int mouseLeft_ = 0;       // coordinates of a mouse report (ESC [ M and three) still to come
  bool mouseLead_ = false;  // the last coordinate byte began a two-byte character
};

// What a complete escape sequence (Esc included) that the entry does not
// name stands for: a key, or nothing where it is a report and no key at all.
// The cursor keys in both modes (ESC [ A and ESC O A), Home and End, the
// VT220-style editing and function keys (ESC [ 2 ~, ESC [ 15 ~), the keypad
// keys of application mode (ESC O p to ESC O y, n, k, m, j, o, l, X and M:
// their characters and Enter), F1's forms (F1), and Ctrl-Left, Ctrl-Right
// and Ctrl-End as xterm sends them give their keys; mouse, focus and paste
// reports and the answers to queries give nothing; any other sequence is a
// key without a meaning (kRefusedKey).
std::optional<Key> decodeEscapeSequence(const std::string& sequence);

}  // namespace hv
