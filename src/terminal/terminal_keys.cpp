// The key decoding of the terminal back end. ncurses matches the sequences
// of the terminfo entry (and those bound here) and gives their key codes;
// every other byte comes through wgetch one by one. The decoder assembles
// those bytes into characters with the locale's own mbrtowc, refusing each
// byte that does not decode without losing the ones after it, and reads the
// escape sequences ncurses left alone by their grammar: ESC [, parameter
// bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one final byte
// 0x40-0x7E, or ESC O and one byte. This is the one place where the game
// reads escape sequences itself: terminfo cannot describe keys its entry
// lacks, and the keypad's sequences mean the same on every terminal.
#include "terminal/terminal_keys.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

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

}  // namespace

KeyBindings bindTerminalKeys() {
  KeyBindings bindings;
  bindings.ctrlLeft = bindCtrlKey("kLFT5", "\033[1;5D", kPrivateCtrlLeft);
  bindings.ctrlRight = bindCtrlKey("kRIT5", "\033[1;5C", kPrivateCtrlRight);
  bindings.ctrlEnd = bindCtrlKey("kEND5", "\033[1;5F", kPrivateCtrlEnd);
  bindHomeAndEndVariants();
  unbindKeypad();
  return bindings;
}

Key decodeEscapeSequence(const std::string& sequence) {
  constexpr Key kUnknown{KeyCode::OtherFunction, 0};
  if (sequence.size() < 3 || static_cast<unsigned char>(sequence[0]) != kEsc) return kUnknown;
  if (sequence[1] == 'O') {
    if (sequence.size() != 3) return kUnknown;
    if (sequence[2] == 'P') return Key::of(KeyCode::F1);  // xterm's F1, where the entry has another
    return keypadKey(sequence[2]).value_or(kUnknown);
  }
  if (sequence[1] != '[') return kUnknown;
  // The Linux console's F1: ESC [ [ A.
  if (sequence == "\033[[A") return Key::of(KeyCode::F1);
  const char final = sequence.back();
  const std::string parameters = sequence.substr(2, sequence.size() - 3);
  const std::string first = parameters.substr(0, parameters.find(';'));
  // F1 as PuTTY and rxvt send it (ESC [ 11 ~), also with a modifier (ESC [ 11 ; 2 ~)
  // and with rxvt's Ctrl, Shift and Ctrl-Shift finals.
  if (first == "11" && (final == '~' || final == '^' || final == '$' || final == '@')) return Key::of(KeyCode::F1);
  // xterm's F1 with Shift, Alt or Ctrl (ESC [ 1 ; 2 P to ESC [ 1 ; 8 P), where the entry lacks them.
  if (first == "1" && final == 'P' && parameters.size() > 1) return Key::of(KeyCode::F1);
  return kUnknown;
}

void KeyDecoder::feed(int input, std::vector<TerminalInput>& out) {
  if (input >= 0 && input <= UCHAR_MAX) {
    feedByte(static_cast<unsigned char>(input), out);
    return;
  }
  // A key ncurses decoded ends whatever was unfinished before it.
  expire(out);
  out.push_back(decodeKeyCode(input));
}

TerminalInput KeyDecoder::decodeKeyCode(int code) const {
  auto key = [](KeyCode keyCode) { return TerminalInput::of(Key::of(keyCode)); };
  if (code == bindings_.ctrlLeft) return key(KeyCode::CtrlLeft);
  if (code == bindings_.ctrlRight) return key(KeyCode::CtrlRight);
  if (code == bindings_.ctrlEnd) return key(KeyCode::CtrlEnd);
  // The Linux console's entry names Ctrl-Z as its suspend key.
  if (code == KEY_SUSPEND) return {TerminalInput::Kind::Suspend, {}};
  if (const auto decoded = decodeCursesKey(code)) return TerminalInput::of(*decoded);
  // Codes ncurses hands out at run time for other entries of the same keys.
  if (const char* name = keyname(code)) {
    if (std::strcmp(name, "kLFT5") == 0) return key(KeyCode::CtrlLeft);
    if (std::strcmp(name, "kRIT5") == 0) return key(KeyCode::CtrlRight);
    if (std::strcmp(name, "kEND5") == 0) return key(KeyCode::CtrlEnd);
  }
  // Any other key the terminal names: a function key without a meaning here.
  return TerminalInput::of(Key{KeyCode::OtherFunction, 0});
}

void KeyDecoder::expire(std::vector<TerminalInput>& out) {
  // Each step takes at least one byte off what is held.
  while (pending()) {
    if (escape_.size() == 1) {
      escape_.clear();
      out.push_back(TerminalInput::of(Key::of(KeyCode::Escape)));
    } else if (!escape_.empty()) {
      breakEscape(out);
    } else {
      refuseCharacter(out);
    }
  }
}

void KeyDecoder::feedByte(unsigned char byte, std::vector<TerminalInput>& out) {
  if (!escape_.empty()) {
    feedEscape(byte, out);
  } else if (!character_.empty() || byte >= 0x80) {
    feedCharacter(byte, out);
  } else if (byte == kEsc) {
    escape_.assign(1, static_cast<char>(kEsc));
  } else {
    out.push_back(decodeTyped(byte));
  }
}

void KeyDecoder::feedEscape(unsigned char byte, std::vector<TerminalInput>& out) {
  escape_ += static_cast<char>(byte);
  const std::size_t length = escape_.size();
  if (length == 2) {
    if (byte == '[' || byte == 'O') return;
    // Esc and another key in one read: Alt and a key, or a multiplexer that
    // joined a quick Esc to the key after it. Both keys count.
    escape_.clear();
    out.push_back(TerminalInput::of(Key::of(KeyCode::Escape)));
    feedByte(byte, out);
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
    goesOn = std::none_of(escape_.begin() + 2, escape_.end() - 1,
                          [](char c) { return isIntermediateByte(static_cast<unsigned char>(c)); });
  } else {
    goesOn = isIntermediateByte(byte);
  }
  if (complete) {
    out.push_back(TerminalInput::of(decodeEscapeSequence(escape_)));
    escape_.clear();
  } else if (!goesOn || length >= kLongestSequence) {
    breakEscape(out);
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
  out.push_back(decodeTyped(static_cast<wint_t>(wide)));
}

void KeyDecoder::breakEscape(std::vector<TerminalInput>& out) {
  const std::string typed = escape_.substr(1);
  escape_.clear();
  out.push_back(TerminalInput::of(Key::of(KeyCode::Escape)));
  for (const char c : typed) feedByte(static_cast<unsigned char>(c), out);
}

void KeyDecoder::refuseCharacter(std::vector<TerminalInput>& out) {
  const std::string after = character_.substr(1);
  character_.clear();
  out.push_back(TerminalInput::of(kRefusedKey));
  for (const char c : after) feedByte(static_cast<unsigned char>(c), out);
}

}  // namespace hv
