// The key decoding of the terminal back end. Every byte the terminal sends
// comes here. The decoder assembles bytes into characters with the locale's
// own mbrtowc, refusing each byte that does not decode without losing the
// ones after it. An escape sequence is matched against the sequences the
// terminfo entry names for its keys first (held while it could still become
// a longer one of them), and otherwise read by its grammar: ESC [, parameter
// bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one final byte
// 0x40-0x7E, or ESC O and one byte; ESC [ M is a mouse report's start, and
// three characters follow it. This is the one place where the game reads
// escape sequences: the entry cannot describe keys it lacks, nor the cursor
// keys of the mode it does not name, and the keypad's sequences mean the
// same on every terminal.
#include "terminal/terminal_keys.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string_view>

#include "console/key_table.h"
#include "terminal/system/term.h"

namespace hv {

namespace {

constexpr unsigned char kEsc = 0x1b;
// Longer than any key sends; a run of parameter bytes beyond it is typing, not a key.
constexpr std::size_t kLongestSequence = 32;

// What a typed character asks: Ctrl-L and Ctrl-Z are the terminal's own,
// every other character is a key of the game's key table.
TerminalInput decodeTyped(wint_t c) {
  if (c == kRedrawCharacter) return {TerminalInput::Kind::Redraw, {}};
  if (c == 26) return {TerminalInput::Kind::Suspend, {}};
  return TerminalInput::of(keyForCharacter(static_cast<char32_t>(c)));
}

// The last bytes of the keypad's application-mode sequences (ESC O and one of
// these). Entries name some of them as keys of their own (xterm's KP1, KP5
// and KP7 as the keypad corners, vt100's digits as function keys); left to
// the decoder, they all give the character on the key.
constexpr char kKeypadFinals[] = "jklmnopqrstuvwxyMX";

// Whether a sequence is one of the keypad's in application mode.
bool isKeypadSequence(std::string_view sequence) {
  return sequence.size() == 3 && static_cast<unsigned char>(sequence[0]) == kEsc && sequence[1] == 'O' &&
         std::strchr(kKeypadFinals, sequence[2]) != nullptr;
}

// The key of a terminfo key capability, by its name ("kcuu1", "kf2"): the
// game's key where it has one, else a key without a meaning here.
TerminalInput keyOfCapability(std::string_view name) {
  auto key = [](KeyCode code) { return TerminalInput::of(Key::of(code)); };
  if (name.size() > 2 && name.substr(0, 2) == "kf" && name.find_first_not_of("0123456789", 2) == std::string::npos) {
    const int number = std::atoi(std::string(name.substr(2)).c_str());
    // ncurses' entries give Shift, Ctrl, Alt and Ctrl-Shift F1 as F13, F25, F37, F49 and F61.
    if (number >= 1 && (number - 1) % 12 == 0) return key(KeyCode::F1);
    return TerminalInput::of(Key{KeyCode::OtherFunction, static_cast<std::uint8_t>(std::min(number, 255))});
  }
  constexpr struct {
    const char* name;
    KeyCode code;
  } kKeys[] = {
      {"kcuu1", KeyCode::Up},
      {"kcud1", KeyCode::Down},
      {"kcub1", KeyCode::Left},
      {"kcuf1", KeyCode::Right},
      {"khome", KeyCode::Home},
      {"kend", KeyCode::End},
      // PuTTY and the Linux console send Home and End as the Find and Select keys.
      {"kfnd", KeyCode::Home},
      {"kslt", KeyCode::End},
      {"kich1", KeyCode::Insert},
      {"kdch1", KeyCode::Delete},
      {"kpp", KeyCode::PageUp},
      {"knp", KeyCode::PageDown},
      {"kbs", KeyCode::Backspace},
      {"kent", KeyCode::Enter},
      {"kLFT5", KeyCode::CtrlLeft},
      {"kRIT5", KeyCode::CtrlRight},
      {"kEND5", KeyCode::CtrlEnd},
  };
  for (const auto& entry : kKeys) {
    if (name == entry.name) return key(entry.code);
  }
  // The Linux console's entry names Ctrl-Z as its suspend key.
  if (name == "kspd") return {TerminalInput::Kind::Suspend, {}};
  return TerminalInput::of(kRefusedKey);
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

void EntryKeys::add(std::string sequence, TerminalInput input) {
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), sequence,
                                   [](const auto& entry, const std::string& s) { return entry.first < s; });
  if (at != keys_.end() && at->first == sequence) return;
  keys_.insert(at, {std::move(sequence), input});
}

const TerminalInput* EntryKeys::find(std::string_view sequence) const {
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), sequence,
                                   [](const auto& entry, std::string_view s) { return entry.first < s; });
  return at != keys_.end() && at->first == sequence ? &at->second : nullptr;
}

bool EntryKeys::continues(std::string_view sequence) const {
  auto at = std::upper_bound(keys_.begin(), keys_.end(), sequence,
                             [](std::string_view s, const auto& entry) { return s < entry.first; });
  return at != keys_.end() && at->first.size() > sequence.size() &&
         at->first.compare(0, sequence.size(), sequence) == 0;
}

EntryKeys readEntryKeys() {
  EntryKeys keys;
  auto addCapability = [&keys](const char* name) {
    const char* sequence = tigetstr(name);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return;
    const std::string_view text = sequence;
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != kEsc || isKeypadSequence(text)) return;
    keys.add(std::string(text), keyOfCapability(name));
  };
  for (const char* const* name = strnames; *name != nullptr; ++name) {
    // Key capabilities begin with k; the mouse report's start is no key.
    if ((*name)[0] == 'k' && std::strcmp(*name, "kmous") != 0) addCapability(*name);
  }
  // Extended capabilities of the common entries that name Ctrl with the arrows and End.
  for (const char* name : {"kLFT5", "kRIT5", "kEND5"}) addCapability(name);
  return keys;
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

void KeyDecoder::feed(unsigned char byte, std::vector<TerminalInput>& out) {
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
  // The entry's own keys first: a sequence it names, or one it could still become.
  if (!entry_.empty()) {
    std::string longer = escape_;
    longer += static_cast<char>(byte);
    const TerminalInput* named = entry_.find(longer);
    if (entry_.continues(longer)) {
      escape_ = std::move(longer);
      return;  // a longer sequence of the entry may follow; the delay decides
    }
    if (named != nullptr) {
      escape_.clear();
      emit(*named, out);
      return;
    }
    // The sequence held was one the entry names, and this byte does not go on with it.
    if (escape_.size() > 1 && entry_.find(escape_) != nullptr) {
      breakEscape(out);
      feed(byte, out);
      return;
    }
  }
  feedGrammar(byte, out);
}

void KeyDecoder::feedGrammar(unsigned char byte, std::vector<TerminalInput>& out) {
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
    feed(byte, out);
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
    feed(byte, out);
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
      feed(byte, out);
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
  const TerminalInput* named = entry_.find(escape_);
  const TerminalInput input = named != nullptr ? *named : TerminalInput::of(kRefusedKey);
  escape_.clear();
  emit(input, out);
}

void KeyDecoder::refuseCharacter(std::vector<TerminalInput>& out) {
  const std::string after = character_.substr(1);
  character_.clear();
  emit(TerminalInput::of(kRefusedKey), out);
  for (const char c : after) feed(static_cast<unsigned char>(c), out);
}

}  // namespace hv
