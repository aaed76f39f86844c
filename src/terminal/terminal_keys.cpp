// The key decoding of the terminal back end. ncurses matches the sequences
// of the terminfo entry (and those bound here) and gives their key codes;
// every other byte comes through wgetch one by one. The decoder assembles
// those bytes into characters with the locale's own mbrtowc, refusing each
// byte that does not decode without losing the ones after it, and reads the
// escape sequences ncurses left alone by their grammar: ESC [, parameter
// bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one final byte
// 0x40-0x7E, or ESC O and one byte; ESC [ M is a mouse report's start, and
// three characters follow it. This is the one place where the game reads
// escape sequences itself: terminfo cannot describe keys its entry lacks,
// nor the cursor keys of the mode it does not name, and the keypad's
// sequences mean the same on every terminal.
#include "terminal/terminal_keys.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/key_table.h"

#include <ncursesw/curses.h>

namespace hv {

namespace {

// Key codes of our own for Ctrl-Left, Ctrl-Right and Ctrl-End where the
// terminfo entry does not name them (tmux and screen entries); they lie well
// above the codes ncurses hands out for extended capabilities.
constexpr int kPrivateCtrlLeft = KEY_MAX + 0x400;
constexpr int kPrivateCtrlRight = KEY_MAX + 0x401;
constexpr int kPrivateCtrlEnd = KEY_MAX + 0x402;

constexpr unsigned char kEsc = 0x1b;
// Longer than any key sends; a run of parameter bytes beyond it is typing, not a key.
constexpr std::size_t kLongestSequence = 32;

// The key of a fixed curses key code, or nothing for codes without a meaning here.
constexpr std::optional<Key> decodeCursesKey(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(63)) {
    const int number = code - KEY_F0;
    // ncurses reports Shift, Ctrl, Alt and Ctrl-Shift F1 as F13, F25, F37, F49 and F61.
    if ((number - 1) % 12 == 0) return Key::of(KeyCode::F1);
    return Key{KeyCode::OtherFunction, static_cast<std::uint8_t>(number)};
  }
  switch (code) {
    case KEY_LEFT: return Key::of(KeyCode::Left);
    case KEY_RIGHT: return Key::of(KeyCode::Right);
    case KEY_UP: return Key::of(KeyCode::Up);
    case KEY_DOWN: return Key::of(KeyCode::Down);
    // PuTTY and the Linux console send Home and End as the Find and Select keys.
    case KEY_HOME:
    case KEY_FIND: return Key::of(KeyCode::Home);
    case KEY_END:
    case KEY_SELECT: return Key::of(KeyCode::End);
    case KEY_IC: return Key::of(KeyCode::Insert);
    case KEY_DC: return Key::of(KeyCode::Delete);
    case KEY_PPAGE: return Key::of(KeyCode::PageUp);
    case KEY_NPAGE: return Key::of(KeyCode::PageDown);
    case KEY_BACKSPACE: return Key::of(KeyCode::Backspace);
    case KEY_ENTER: return Key::of(KeyCode::Enter);
    default: return std::nullopt;
  }
}

// What a typed character asks: Ctrl-L and Ctrl-Z are the terminal's own,
// every other character is a key of the game's key table.
TerminalInput decodeTyped(wint_t c) {
  if (c == kRedrawCharacter) return {TerminalInput::Kind::Redraw, {}};
  if (c == 26) return {TerminalInput::Kind::Suspend, {}};
  return TerminalInput::of(keyForCharacter(static_cast<char32_t>(c)));
}

// The key code the terminal's own entry gives a capability such as "kLFT5", or 0.
int terminfoKeyCode(const char* capability) {
  const char* sequence = tigetstr(capability);
  if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return 0;
  const int code = key_defined(sequence);
  return code > 0 ? code : 0;
}

// The code of a Ctrl key: the entry's own, and the common xterm sequence bound
// to it (or to our private code) where nothing decodes that sequence yet.
int bindCtrlKey(const char* capability, const char* xtermSequence, int privateCode) {
  int code = terminfoKeyCode(capability);
  const int existing = key_defined(xtermSequence);
  if (existing == 0) {
    if (code == 0) code = privateCode;
    define_key(xtermSequence, code);
  } else if (existing > 0 && code == 0) {
    code = existing;
  }
  return code;
}

// Binds the Home and End sequences of the common terminals where the entry
// names others (screen's entry has only "\033[1~" and "\033[4~"), so a Home
// key never splits into an Escape that erases the answer.
void bindHomeAndEndVariants() {
  constexpr struct {
    const char* sequence;
    int code;
  } kVariants[] = {
      {"\033OH", KEY_HOME}, {"\033[H", KEY_HOME}, {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
      {"\033OF", KEY_END},  {"\033[F", KEY_END},  {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
  };
  for (const auto& variant : kVariants) {
    if (key_defined(variant.sequence) == 0) define_key(variant.sequence, variant.code);
  }
}

// The last bytes of the keypad's application-mode sequences (ESC O and one of
// these). Entries bind some of them to keys of their own (xterm's KP1, KP5 and
// KP7 to the keypad corners, vt100's digits to function keys); unbound, they
// all reach the decoder, which gives the character on the key.
constexpr char kKeypadFinals[] = "jklmnopqrstuvwxyMX";

// Removes the entry's meaning of every keypad sequence.
void unbindKeypad() {
  for (const char* final = kKeypadFinals; *final != '\0'; ++final) {
    const char sequence[] = {static_cast<char>(kEsc), 'O', *final, '\0'};
    // A code of 0 removes the string's definition; an undefined one stays undefined.
    if (key_defined(sequence) != 0) define_key(sequence, 0);
  }
}

// Removes the entry's meaning of the mouse report's start (kmous, ESC [ M or
// ESC [ <): ncurses would give the start alone as a key and the rest of the
// report as typed characters, since the game never asks it for mouse events.
void unbindMouse() {
  const char* entry = tigetstr("kmous");
  for (const char* sequence : {entry, "\033[M", "\033[<"}) {
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1) || *sequence == '\0') continue;
    if (key_defined(sequence) != 0) define_key(sequence, 0);
  }
}

bool isFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }

// The character on a keypad key in application mode, from the last byte of ESC O x.
std::optional<Key> keypadKey(char final) {
  if (final >= 'p' && final <= 'y') return Key::character(static_cast<std::uint8_t>('0' + (final - 'p')));
  switch (final) {
    case 'M': return Key::of(KeyCode::Enter);
    case 'X': return Key::character('=');
    case 'j': return Key::character('*');
    case 'k': return Key::character('+');
    case 'l': return Key::character(',');
    case 'm': return Key::character('-');
    case 'n': return Key::character('.');
    case 'o': return Key::character('/');
    default: return std::nullopt;
  }
}

// A function key by its number: F1 (with or without a modifier), or another one.
Key functionKey(int number) {
  return number == 1 ? Key::of(KeyCode::F1) : Key{KeyCode::OtherFunction, static_cast<std::uint8_t>(number)};
}

// The cursor and edit keys of ESC [ x and ESC O x (x one of A to D, H and F).
std::optional<Key> cursorKey(char final) {
  switch (final) {
    case 'A': return Key::of(KeyCode::Up);
    case 'B': return Key::of(KeyCode::Down);
    case 'C': return Key::of(KeyCode::Right);
    case 'D': return Key::of(KeyCode::Left);
    case 'H': return Key::of(KeyCode::Home);
    case 'F': return Key::of(KeyCode::End);
    default: return std::nullopt;
  }
}

// The key of a VT220-style ESC [ n ~: the editing keys (1 to 8) and the
// function keys (11 to 34, with the numbers VT220 skips left out).
std::optional<Key> tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return Key::of(KeyCode::Home);
    case 2: return Key::of(KeyCode::Insert);
    case 3: return Key::of(KeyCode::Delete);
    case 4:
    case 8: return Key::of(KeyCode::End);
    case 5: return Key::of(KeyCode::PageUp);
    case 6: return Key::of(KeyCode::PageDown);
    default: break;
  }
  constexpr int kFunctionCodes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < std::size(kFunctionCodes); ++i) {
    if (kFunctionCodes[i] == n) return functionKey(static_cast<int>(i) + 1);
  }
  return std::nullopt;
}

// The numbers of a parameter string such as "1;5" (an empty field counts as
// none); nothing where it holds anything but digits and semicolons.
std::optional<std::vector<int>> numbers(std::string_view parameters) {
  std::vector<int> values;
  if (parameters.empty()) return values;
  int value = 0;
  for (const char c : parameters) {
    if (c == ';') {
      values.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 100000);
    } else {
      return std::nullopt;
    }
  }
  values.push_back(value);
  return values;
}

// What ESC [ parameters final stands for (see decodeEscapeSequence).
std::optional<Key> decodeControlSequence(std::string_view parameters, char final) {
  // A private marker first (ESC [ <, ESC [ ?, ESC [ >, ESC [ =) opens a
  // report, never a key: SGR mouse reports, the answers to queries.
  if (!parameters.empty() && parameters[0] >= 0x3C && parameters[0] <= 0x3F) return std::nullopt;
  // Focus in and out.
  if (parameters.empty() && (final == 'I' || final == 'O')) return std::nullopt;
  const auto values = numbers(parameters);
  if (!values) return kRefusedKey;
  const std::size_t count = values->size();
  const int first = count > 0 ? (*values)[0] : 0;
  // A modifier as xterm sends it (2 Shift, 3 Alt, 5 Ctrl and their sums plus one).
  const int modifier = count > 1 ? (*values)[1] : 1;
  constexpr int kCtrl = 5;
  if (final == '~') {
    // The brackets around a paste.
    if (first == 200 || first == 201) return std::nullopt;
    const auto key = tildeKey(first);
    if (!key || count > 2) return kRefusedKey;
    if (key->code == KeyCode::F1 || key->code == KeyCode::OtherFunction || modifier == 1) return key;
    return kRefusedKey;
  }
  // rxvt's F1 with Ctrl, Shift and Ctrl-Shift.
  if ((final == '^' || final == '$' || final == '@') && first == 11 && count == 1) return Key::of(KeyCode::F1);
  // The urxvt form of a mouse report: ESC [ button ; column ; row M.
  if (final == 'M' && count == 3) return std::nullopt;
  if (count > 2 || (count == 2 && first != 1) || (count == 1 && first != 1)) return kRefusedKey;
  if (final >= 'P' && final <= 'S') {
    // F1 to F4 with a modifier, as xterm sends them (ESC [ 1 ; 2 P).
    return count == 2 ? functionKey(final - 'P' + 1) : kRefusedKey;
  }
  const auto key = cursorKey(final);
  if (!key) return kRefusedKey;
  if (modifier == 1) return key;
  if (modifier == kCtrl) {
    if (key->code == KeyCode::Left) return Key::of(KeyCode::CtrlLeft);
    if (key->code == KeyCode::Right) return Key::of(KeyCode::CtrlRight);
    if (key->code == KeyCode::End) return Key::of(KeyCode::CtrlEnd);
  }
  return kRefusedKey;
}

}  // namespace

KeyBindings bindTerminalKeys() {
  KeyBindings bindings;
  bindings.ctrlLeft = bindCtrlKey("kLFT5", "\033[1;5D", kPrivateCtrlLeft);
  bindings.ctrlRight = bindCtrlKey("kRIT5", "\033[1;5C", kPrivateCtrlRight);
  bindings.ctrlEnd = bindCtrlKey("kEND5", "\033[1;5F", kPrivateCtrlEnd);
  bindHomeAndEndVariants();
  unbindKeypad();
  unbindMouse();
  return bindings;
}

std::optional<Key> decodeEscapeSequence(const std::string& sequence) {
  if (sequence.size() < 3 || static_cast<unsigned char>(sequence[0]) != kEsc) return kRefusedKey;
  const char final = sequence.back();
  if (sequence[1] == 'O') {
    if (sequence.size() != 3) return kRefusedKey;
    // xterm's F1 to F4, where the entry has others.
    if (final >= 'P' && final <= 'S') return functionKey(final - 'P' + 1);
    if (const auto key = cursorKey(final)) return key;
    return keypadKey(final).value_or(kRefusedKey);
  }
  if (sequence[1] != '[') return kRefusedKey;
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (sequence.size() == 4 && sequence[2] == '[') {
    return final >= 'A' && final <= 'E' ? std::optional<Key>(functionKey(final - 'A' + 1)) : kRefusedKey;
  }
  return decodeControlSequence(std::string_view(sequence).substr(2, sequence.size() - 3), final);
}

void KeyDecoder::feed(int input, std::vector<TerminalInput>& out) {
  if (input >= 0 && input <= UCHAR_MAX) {
    feedByte(static_cast<unsigned char>(input), out);
    return;
  }
  // A key ncurses decoded ends whatever was unfinished before it; right
  // after a lone Esc it is that key with Alt.
  const bool afterEsc = escape_.size() == 1;
  if (afterEsc) escape_.clear();
  expire(out);
  alt_ = afterEsc;
  if (const auto decoded = decodeKeyCode(input)) {
    emit(*decoded, out);
  } else {
    alt_ = false;
  }
}

std::optional<TerminalInput> KeyDecoder::decodeKeyCode(int code) const {
  auto key = [](KeyCode keyCode) { return TerminalInput::of(Key::of(keyCode)); };
  if (code == bindings_.ctrlLeft) return key(KeyCode::CtrlLeft);
  if (code == bindings_.ctrlRight) return key(KeyCode::CtrlRight);
  if (code == bindings_.ctrlEnd) return key(KeyCode::CtrlEnd);
  // The Linux console's entry names Ctrl-Z as its suspend key.
  if (code == KEY_SUSPEND) return TerminalInput{TerminalInput::Kind::Suspend, {}};
  // A mouse report the session left bound: not a key.
  if (code == KEY_MOUSE) return std::nullopt;
  if (const auto decoded = decodeCursesKey(code)) return TerminalInput::of(*decoded);
  // Codes ncurses hands out at run time for other entries of the same keys.
  if (const char* name = keyname(code)) {
    if (std::strcmp(name, "kLFT5") == 0) return key(KeyCode::CtrlLeft);
    if (std::strcmp(name, "kRIT5") == 0) return key(KeyCode::CtrlRight);
    if (std::strcmp(name, "kEND5") == 0) return key(KeyCode::CtrlEnd);
  }
  // Any other key the terminal names (Shift-Tab, Shift-Left, Print): a key without a meaning here.
  return TerminalInput::of(kRefusedKey);
}

void KeyDecoder::emit(TerminalInput input, std::vector<TerminalInput>& out) {
  if (alt_) {
    alt_ = false;
    const bool keepsItsMeaning =
        input.kind != TerminalInput::Kind::Key || input.key.code == KeyCode::F1 || input.key.code == KeyCode::Break;
    if (!keepsItsMeaning) input = TerminalInput::of(kRefusedKey);
  }
  out.push_back(input);
}

void KeyDecoder::expire(std::vector<TerminalInput>& out) {
  // Each step takes at least one byte off what is held.
  while (pending()) {
    if (mouseLeft_ > 0) {
      // A report cut short: its bytes mean nothing.
      mouseLeft_ = 0;
      mouseLead_ = false;
      alt_ = false;
    } else if (escape_.size() == 1) {
      escape_.clear();
      emit(TerminalInput::of(Key::of(KeyCode::Escape)), out);
    } else if (!escape_.empty()) {
      breakEscape(out);
    } else {
      refuseCharacter(out);
    }
  }
  alt_ = false;
}

void KeyDecoder::feedByte(unsigned char byte, std::vector<TerminalInput>& out) {
  if (mouseLeft_ > 0) {
    feedMouse(byte, out);
  } else if (!escape_.empty()) {
    feedEscape(byte, out);
  } else if (!character_.empty() || byte >= 0x80) {
    feedCharacter(byte, out);
  } else if (byte == kEsc) {
    escape_.assign(1, static_cast<char>(kEsc));
  } else {
    emit(decodeTyped(byte), out);
  }
}

void KeyDecoder::feedEscape(unsigned char byte, std::vector<TerminalInput>& out) {
  const std::size_t length = escape_.size() + 1;
  if (length == 2) {
    if (byte == '[' || byte == 'O') {
      escape_ += static_cast<char>(byte);
      return;
    }
    escape_.clear();
    if (byte == kEsc) {
      // Esc after Esc: Alt with Esc, or with a key whose sequence this Esc
      // begins; a third Esc ends Alt with Esc and begins anew.
      if (alt_) {
        emit(TerminalInput::of(kRefusedKey), out);
      } else {
        alt_ = true;
      }
      escape_.assign(1, static_cast<char>(kEsc));
      return;
    }
    // Esc and another key at once: Alt and that key (Alt+Backspace, Alt+b),
    // or a multiplexer that joined a quick Esc to the key after it. Either
    // way the answer stays: the key is refused.
    alt_ = true;
    feedByte(byte, out);
    return;
  }
  if (length == 3 && escape_[1] == '[' && byte == 'M') {
    // ESC [ M: a mouse report in the X10 or UTF-8 form, three characters to come.
    escape_.clear();
    mouseLeft_ = 3;
    alt_ = false;
    return;
  }
  bool complete = false;
  bool goesOn = false;
  if (escape_[1] == 'O') {
    complete = byte >= 0x20 && byte <= 0x7E;
  } else if (length == 3 && byte == '[') {
    goesOn = true;  // the Linux console's function keys: ESC [ [ and one letter
  } else if (escape_[2] == '[' && length == 4) {
    complete = isFinalByte(byte);
  } else if (isFinalByte(byte)) {
    complete = true;
  } else if (isParameterByte(byte)) {
    // Parameter bytes come before any intermediate byte.
    goesOn = std::none_of(escape_.begin() + 2, escape_.end(),
                          [](char c) { return isIntermediateByte(static_cast<unsigned char>(c)); });
  } else {
    goesOn = isIntermediateByte(byte);
  }
  if (complete) {
    escape_ += static_cast<char>(byte);
    const auto key = decodeEscapeSequence(escape_);
    escape_.clear();
    if (key) {
      emit(TerminalInput::of(*key), out);
    } else {
      alt_ = false;  // a report, whatever came before it
    }
  } else if (goesOn && length < kLongestSequence) {
    escape_ += static_cast<char>(byte);
  } else {
    // The byte cannot go on with the sequence: the sequence held is one key
    // without a meaning, and the byte is read anew.
    breakEscape(out);
    feedByte(byte, out);
  }
}

void KeyDecoder::feedMouse(unsigned char byte, std::vector<TerminalInput>& out) {
  // In the UTF-8 form a coordinate past 95 takes two bytes; in the X10 form
  // every coordinate is one byte.
  auto beginsTwoBytes = [](unsigned char b) { return b >= 0xC2 && b <= 0xDF; };
  auto continues = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
  if (mouseLead_) {
    mouseLead_ = false;
    --mouseLeft_;
    if (continues(byte)) return;
    // The byte held was a coordinate of its own; this one may be past the report.
    if (mouseLeft_ == 0) {
      feedByte(byte, out);
      return;
    }
  }
  if (beginsTwoBytes(byte)) {
    mouseLead_ = true;
  } else {
    --mouseLeft_;
  }
}

void KeyDecoder::feedCharacter(unsigned char byte, std::vector<TerminalInput>& out) {
  character_ += static_cast<char>(byte);
  wchar_t wide = 0;
  std::mbstate_t state{};
  const std::size_t length = std::mbrtowc(&wide, character_.data(), character_.size(), &state);
  if (length == static_cast<std::size_t>(-2)) {
    if (character_.size() >= MB_LEN_MAX) refuseCharacter(out);
    return;
  }
  if (length == static_cast<std::size_t>(-1)) {
    refuseCharacter(out);
    return;
  }
  character_.clear();
  emit(decodeTyped(static_cast<wint_t>(wide)), out);
}

void KeyDecoder::breakEscape(std::vector<TerminalInput>& out) {
  escape_.clear();
  emit(TerminalInput::of(kRefusedKey), out);
}

void KeyDecoder::refuseCharacter(std::vector<TerminalInput>& out) {
  const std::string after = character_.substr(1);
  character_.clear();
  emit(TerminalInput::of(kRefusedKey), out);
  for (const char c : after) feedByte(static_cast<unsigned char>(c), out);
}

}  // namespace hv
