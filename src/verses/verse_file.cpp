// The verse file reader: one pass over the bytes, line by line. Each line is
// decoded from UTF-8 into characters with their columns, accents written as
// combining marks are put on their letters, and the fields between the "|"
// are trimmed, checked and turned into code page 437. Every fault is
// counted; the first twenty are kept with their messages. Most lines are
// plain (ASCII and the accented letters of U+00C0 to U+00FF, no fault) and
// are read straight from their bytes first; a line that is not plain is
// read the general way, which alone writes messages.
#include "verses/verse_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "console/cp437.h"
#include "console/letters.h"
#include "console/utf8.h"

namespace hv {
namespace {

// One character of a line: its Unicode code point and the column it stands
// in as an editor shows it, from 1 (a combining accent takes no column).
struct Character {
  char32_t code;
  std::uint32_t column;
};

bool isCombiningAccent(char32_t c) { return c >= 0x300 && c <= 0x36F; }

bool isBlankOrTab(char32_t c) { return c == U' ' || c == U'\t'; }

// Whether a message can show character `c` between quotes: not a control
// character, blank, combining accent, joiner, direction mark or other
// character that shows nothing, or changes what stands around it.
bool showsItself(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || isCombiningAccent(c)) return false;
  if (c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x1680 || c == 0x180E) return false;
  if ((c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F)) return false;
  if (c == 0x3000 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF)) {
    return false;
  }
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xE0000) return false;
  return true;
}

// Character `c` as a message names it: "," between quotes, or U+0009 for one that shows nothing.
std::string nameOf(char32_t c) {
  if (showsItself(c)) {
    std::string quoted = "\"";
    appendUtf8(quoted, c);
    return quoted + "\"";
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  int digits = 4;
  while (digits < 6 && (c >> (4 * digits)) != 0) ++digits;
  for (int d = digits - 1; d >= 0; --d) name += kHex[(c >> (4 * d)) & 0xF];
  return name;
}

// Whether `c` is ASCII or the screen has a glyph for it (code page 437 holds it).
bool screenShows(char32_t c) {
  if (c < 0x80) return true;
  for (int b = 1; b < 256; ++b) {
    if (b != 0x20 && cp437Glyph(static_cast<std::uint8_t>(b)) == c) return true;
  }
  return false;
}

// "1 more character", "2 more characters".
std::string moreCharacters(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " more character" : " more characters");
}

// What may stand in a field, and what its messages call it.
struct FieldRules {
  bool reference;       // a reference: letters, digits, blanks and colons; else a verse line
  std::size_t longest;  // its most characters
  const char* allowed;  // "a letter, blank or apostrophe"
  const char* where;    // "a verse", "a reference"
};

constexpr FieldRules kReferenceRules{true, kLongestReference, "a letter, digit, blank or colon", "a reference"};
constexpr FieldRules kVerseLineRules{false, kLongestVerseLine, "a letter, blank or apostrophe", "a verse"};

// The byte of each ASCII character in a reference or a verse line, or 0 where it may not stand.
struct AsciiBytes {
  std::array<std::uint8_t, 128> reference{};
  std::array<std::uint8_t, 128> verseLine{};
};

constexpr AsciiBytes makeAsciiBytes() {
  AsciiBytes t;
  for (std::size_t c = 0; c < 128; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const auto byte = static_cast<std::uint8_t>(c);
    if (letter || c == ' ' || c == ':' || (c >= '0' && c <= '9')) t.reference[c] = byte;
    if (letter || c == ' ' || c == '\'') t.verseLine[c] = byte;
  }
  return t;
}

constexpr AsciiBytes kAsciiBytes = makeAsciiBytes();

// The byte of code page 437 that character `c`, beyond ASCII, stands for
// in a field, or 0 when it may not stand there.
std::uint8_t fieldByteBeyondAscii(char32_t c, const FieldRules& rules) {
  if (const std::uint8_t letter = letterFromUnicode(c)) return letter;
  return (!rules.reference && c == U'\u2019') ? '\'' : 0;
}

// What each byte of a plain field gives, by what the byte before it was:
// its byte of code page 437, 1 for the lead byte C3 of a letter from U+00C0
// to U+00FF (whose letter comes with the byte after it, C3 80 to C3 BF in
// UTF-8), or 0 where it may not stand: a byte outside those, a second byte
// without its C3 or a C3 without one, and in a verse line the second of two
// blanks. Entry (after << 8) | byte, `after` one of the kinds of byte below.
enum PlainAfter : unsigned { kAfterOther = 0, kAfterLead = 1, kAfterBlank = 2 };

struct PlainBytes {
  std::array<std::uint8_t, 3 * 256> reference{};
  std::array<std::uint8_t, 3 * 256> verseLine{};
  std::array<std::uint16_t, 256> after{};  // the kind of each byte, shifted to its place in an entry
  // How far an entry moves on: 0 for a C3 that starts a letter, whose
  // stand-in the byte after it writes over, else 1 (a C3 after a C3 too,
  // so that its 0 stays).
  std::array<std::uint8_t, 3 * 256> advance{};
};

const PlainBytes& plainBytes() {
  static const PlainBytes table = [] {
    PlainBytes t;
    for (const unsigned after : {kAfterOther, kAfterBlank}) {
      for (std::size_t c = 0; c < 128; ++c) {
        t.reference[(after << 8) | c] = kAsciiBytes.reference[c];
        t.verseLine[(after << 8) | c] = kAsciiBytes.verseLine[c];
      }
      t.reference[(after << 8) | 0xC3] = t.verseLine[(after << 8) | 0xC3] = 1;
    }
    t.verseLine[(kAfterBlank << 8) | ' '] = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      t.reference[(kAfterLead << 8) | (0x80 + i)] = t.verseLine[(kAfterLead << 8) | (0x80 + i)] =
          letterFromUnicode(static_cast<char32_t>(0xC0 + i));
    }
    t.after[' '] = kAfterBlank << 8;
    t.after[0xC3] = kAfterLead << 8;
    t.advance.fill(1);
    t.advance[(kAfterOther << 8) | 0xC3] = t.advance[(kAfterBlank << 8) | 0xC3] = 0;
    return t;
  }();
  return table;
}

bool isBlankOrTabByte(char b) { return b == ' ' || b == '\t'; }

}  // namespace

// The reader of one file: the verses and faults so far, and the line being read.
class VerseFileReader {
 public:
  VerseFileReading read(std::string_view bytes) {
    reading_.verses.text_.reserve(bytes.size());
    // A verse line has at least 4 bytes ("a|b" and its line end); the room
    // is only claimed, so only what the verses fill costs anything, and
    // the list never moves as it grows.
    placed_.reserve(std::min(bytes.size() / 4 + 1, kMostVerses));
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find('\n', start);
      if (end == std::string_view::npos) end = bytes.size();
      std::string_view line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++lineNumber_;
      readLine(line);
      start = end + 1;
    }
    lineNumber_ = 0;
    if (verseCount_ == 0) fault("the file holds no verse");

    VerseList& list = reading_.verses;
    if (reading_.faultCount > 0) {
      list = VerseList();
    } else {
      const char* text = list.text_.data();
      list.records_.reserve(placed_.size());
      for (const PlacedVerse& p : placed_) {
        const char* const reference = text + p.offset;
        const char* const line1 = reference + p.referenceLength;
        // A verse of one line has an empty line 2 at the start of the text.
        const char* const line2 = p.line2Length > 0 ? line1 + p.line1Length : text;
        list.records_.push_back({{line1, p.line1Length}, {line2, p.line2Length}, {reference, p.referenceLength}});
      }
    }
    return std::move(reading_);
  }

 private:
  // Where a verse's fields stand in the list's text, as a line is read.
  struct Placement {
    std::size_t reference, referenceLength, line1, line1Length, line2, line2Length;
  };
  // And as the list keeps them until the end: a verse's fields stand one
  // after the other (reference, line 1, line 2) from `offset` on.
  struct PlacedVerse {
    std::size_t offset;
    std::uint8_t referenceLength, line1Length, line2Length;
  };
  static_assert(kLongestReference <= UINT8_MAX && kLongestVerseLine <= UINT8_MAX);

  void place(const Placement& p) {
    placed_.push_back({p.reference, static_cast<std::uint8_t>(p.referenceLength),
                       static_cast<std::uint8_t>(p.line1Length), static_cast<std::uint8_t>(p.line2Length)});
  }

  // Counts a fault of the current line (of the file as a whole after the last line) and keeps the first ones.
  void fault(std::string what) {
    ++reading_.faultCount;
    if (reading_.faults.size() < kFaultsListed) reading_.faults.push_back({lineNumber_, std::move(what)});
  }

  // Decodes `line` into the first charCount_ entries of chars_; false,
  // after the fault, when it is not UTF-8. A line has at most as many
  // characters as bytes, so chars_ grows only for a longer line than any before.
  bool decode(std::string_view line) {
    if (chars_.size() < line.size()) chars_.resize(line.size());
    Character* const chars = chars_.data();
    std::size_t count = 0;
    std::uint32_t column = 0;
    std::size_t at = 0;
    while (at < line.size()) {
      if (static_cast<std::uint8_t>(line[at]) < 0x80) {
        chars[count++] = {static_cast<char32_t>(line[at]), ++column};
        ++at;
        continue;
      }
      char32_t c = 0;
      const std::size_t before = at;
      if (!decodeUtf8(line, at, c)) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<std::uint8_t>(line[before]);
        fault("column " + std::to_string(column + 1) + " is not UTF-8 (byte 0x" + kHex[byte >> 4] + kHex[byte & 0xF] +
              "); save the file as UTF-8");
        return false;
      }
      if (c == 0xFEFF && lineNumber_ == 1 && before == 0) continue;  // the byte order mark
      if (isCombiningAccent(c) && count > 0) {
        const char32_t composed = composeLetter(chars[count - 1].code, c);
        if (composed != 0) {
          chars[count - 1].code = composed;
        } else {
          chars[count] = {c, chars[count - 1].column};
          ++count;
        }
        continue;
      }
      chars[count++] = {c, ++column};
    }
    charCount_ = count;
    return true;
  }

  // Reads one line: most lines take the plain path, the rest (and every
  // line with a fault) the general one.
  void readLine(std::string_view line) {
    if (!takePlainLine(line)) readAnyLine(line);
  }

  // The plain line, read straight from its bytes: a line of blanks and
  // tabs, a comment in ASCII, or a verse without a fault whose characters
  // are ASCII, the letters of U+00C0 to U+00FF and, in a line of the verse,
  // U+2019. True when it took the line; false, with nothing changed, when
  // the general reader must: any other character, a byte order mark, a
  // combining accent, or anything it would find a fault in.
  bool takePlainLine(std::string_view line) {
    const char* const bytes = line.data();
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && isBlankOrTabByte(bytes[first])) ++first;
    while (last > first && isBlankOrTabByte(bytes[last - 1])) --last;
    if (first == last) return true;
    if (bytes[first] == '#') {  // a comment, which must still be UTF-8
      for (std::size_t i = first; i < last; ++i) {
        if (static_cast<std::uint8_t>(bytes[i]) >= 0x80) return false;
      }
      return true;
    }
    if (verseCount_ >= kMostVerses) return false;

    // Bytes of "|" stand for nothing else in UTF-8.
    const char* const end = bytes + last;
    const auto* bar1 = static_cast<const char*>(std::memchr(bytes + first, '|', last - first));
    if (bar1 == nullptr) return false;
    const auto* bar2 = static_cast<const char*>(std::memchr(bar1 + 1, '|', static_cast<std::size_t>(end - bar1 - 1)));
    if (bar2 != nullptr && std::memchr(bar2 + 1, '|', static_cast<std::size_t>(end - bar2 - 1)) != nullptr) {
      return false;
    }

    // A field has no more characters, and so no more bytes of the list's text, than bytes of the file.
    std::vector<char>& text = reading_.verses.text_;
    const std::size_t before = text.size();
    text.resize(before + (last - first));
    std::size_t at = before;
    Placement placed{};
    const bool whole =
        takePlainField(bytes + first, bar1, kReferenceRules, at, placed.reference, placed.referenceLength) &&
        takePlainField(bar1 + 1, bar2 != nullptr ? bar2 : end, kVerseLineRules, at, placed.line1, placed.line1Length) &&
        (bar2 == nullptr || takePlainField(bar2 + 1, end, kVerseLineRules, at, placed.line2, placed.line2Length));
    if (!whole) {
      text.resize(before);
      return false;
    }
    text.resize(at);
    ++verseCount_;
    place(placed);
    return true;
  }

  // One field of a plain line, from byte `from` to byte `to`: trimmed, and
  // its bytes of code page 437 written at `at` of the list's text; false
  // when it is anything but plain and whole.
  bool takePlainField(const char* from, const char* to, const FieldRules& rules, std::size_t& at, std::size_t& offset,
                      std::size_t& length) {
    while (from < to && isBlankOrTabByte(*from)) ++from;
    while (to > from && isBlankOrTabByte(to[-1])) --to;
    if (from == to) return false;
    char* const begin = reading_.verses.text_.data() + at;
    char* const out = plainBytesOf(from, to, rules, begin);
    if (out == nullptr) return false;
    length = static_cast<std::size_t>(out - begin);
    if (length > rules.longest) return false;
    offset = at;
    at += length;
    return true;
  }

  // Writes the bytes of code page 437 of field `from` to `to` (trimmed, not
  // empty) at `out`: where they end, or null when the field is anything
  // but plain and whole, its length aside.
  char* plainBytesOf(const char* from, const char* to, const FieldRules& rules, char* out) const {
    const std::uint8_t* const table = rules.reference ? plain_.reference.data() : plain_.verseLine.data();
    // One byte at a time and without a branch on what it is, accented
    // letters coming in any order: a C3 writes a stand-in that the letter
    // in the byte after it writes over. Only the stand-in is written over, so
    // any byte that may not stand leaves its 0 in the field's bytes.
    char* const begin = out;
    unsigned after = kAfterOther << 8;
    for (const char* at = from; at < to; ++at) {
      const unsigned c = static_cast<std::uint8_t>(*at);
      *out = static_cast<char>(table[after | c]);
      out += plain_.advance[after | c];
      after = plain_.after[c];
    }
    if (after != kAfterLead << 8 && std::memchr(begin, 0, static_cast<std::size_t>(out - begin)) == nullptr) return out;

    const unsigned verseLine = rules.reference ? 0 : 1;
    // Again a character at a time, for a field with U+2019 (or a fault).
    out = begin;
    unsigned previousOut = 0;
    while (from < to) {
      const auto lead = static_cast<std::uint8_t>(*from);
      std::uint8_t byte = 0;
      if (lead < 0x80) {
        byte = table[lead];
        ++from;
      } else if (lead == 0xC3 && to - from >= 2 && (static_cast<std::uint8_t>(from[1]) & 0xC0u) == 0x80u) {
        byte = table[(kAfterLead << 8) | static_cast<std::uint8_t>(from[1])];
        from += 2;
      } else if (verseLine != 0 && lead == 0xE2 && to - from >= 3 && static_cast<std::uint8_t>(from[1]) == 0x80 &&
                 static_cast<std::uint8_t>(from[2]) == 0x99) {
        byte = '\'';  // U+2019
        from += 3;
      } else {
        return nullptr;
      }
      if (byte == 0 || (verseLine != 0 && byte == ' ' && previousOut == ' ')) return nullptr;
      *out++ = static_cast<char>(byte);
      previousOut = byte;
    }
    return out;
  }

  // Reads any line, faults and all.
  void readAnyLine(std::string_view line) {
    if (!decode(line)) return;
    std::size_t first = 0;
    std::size_t last = charCount_;
    while (first < last && isBlankOrTab(chars_[first].code)) ++first;
    while (last > first && isBlankOrTab(chars_[last - 1].code)) --last;
    if (first == last || chars_[first].code == U'#') return;

    ++verseCount_;
    if (verseCount_ == kMostVerses + 1) {
      fault("verse " + std::to_string(verseCount_) + ": a file holds at most " + std::to_string(kMostVerses) +
            " verses");
    }

    // The fields between the "|".
    std::size_t bounds[4] = {first, 0, 0, 0};
    std::size_t bars = 0;
    for (std::size_t i = first; i < last; ++i) {
      if (chars_[i].code != U'|') continue;
      if (bars < 3) bounds[bars + 1] = i;
      ++bars;
    }
    if (bars == 0) {
      fault("no \"|\" between the reference and the verse");
      return;
    }
    if (bars > 2) {
      fault(std::to_string(bars) + " \"|\" in the line; at most 2 fit: reference | line 1 | line 2");
      return;
    }
    auto field = [&](std::size_t n) {
      const std::size_t from = n == 0 ? first : bounds[n] + 1;
      const std::size_t to = n == bars ? last : bounds[n + 1];
      return std::span<const Character>(chars_.data() + from, to - from);
    };

    Placement placed{};
    bool whole = takeField(field(0), kReferenceRules, "the reference", placed.reference, placed.referenceLength);
    whole = takeField(field(1), kVerseLineRules, "line 1 of the verse", placed.line1, placed.line1Length) && whole;
    if (bars == 2) {
      whole = takeField(field(2), kVerseLineRules, "line 2 of the verse", placed.line2, placed.line2Length) && whole;
    }
    if (whole) place(placed);
  }

  // Checks one field of the line, trimming its blanks and tabs, and puts
  // its bytes at the end of the list's text; false when it has a fault.
  bool takeField(std::span<const Character> field, const FieldRules& rules, std::string_view name, std::size_t& offset,
                 std::size_t& length) {
    while (!field.empty() && isBlankOrTab(field.front().code)) field = field.subspan(1);
    while (!field.empty() && isBlankOrTab(field.back().code)) field = field.first(field.size() - 1);
    if (field.empty()) {
      fault(std::string(name) + " is empty");
      return false;
    }
    bool whole = true;
    if (field.size() > rules.longest) {
      fault(std::string(name) + " has " + std::to_string(field.size()) + " characters; at most " +
            std::to_string(rules.longest) + " fit");
      whole = false;
    }

    std::vector<char>& text = reading_.verses.text_;
    offset = text.size();
    length = field.size();
    text.resize(offset + length);
    char* out = text.data() + offset;
    const Character* firstWrong = nullptr;
    std::size_t wrong = 0;
    const auto& ascii = rules.reference ? kAsciiBytes.reference : kAsciiBytes.verseLine;
    for (const Character& c : field) {
      const std::uint8_t byte = c.code < 0x80 ? ascii[c.code] : fieldByteBeyondAscii(c.code, rules);
      if (byte == 0) {
        if (firstWrong == nullptr) firstWrong = &c;
        ++wrong;
      }
      *out++ = static_cast<char>(byte);
    }
    const Character* doubleBlank = nullptr;
    if (!rules.reference) {
      const char* bytes = text.data() + offset;
      for (std::size_t i = 1; i < length && doubleBlank == nullptr; ++i) {
        if (bytes[i] == ' ' && bytes[i - 1] == ' ') doubleBlank = &field[i - 1];
      }
    }
    if (firstWrong != nullptr) {
      std::string what = std::string(name) + " holds " + nameOf(firstWrong->code) + " at column " +
                         std::to_string(firstWrong->column) + ", ";
      what += screenShows(firstWrong->code) ? std::string("not ") + rules.allowed : "which the screen cannot show";
      if (wrong > 1) what += ", and " + moreCharacters(wrong - 1) + " that may not stand in " + rules.where;
      fault(std::move(what));
      whole = false;
    }
    if (doubleBlank != nullptr) {
      fault(std::string(name) + " has two blanks in a row at column " + std::to_string(doubleBlank->column));
      whole = false;
    }
    return whole;
  }

  const PlainBytes& plain_ = plainBytes();
  VerseFileReading reading_;
  std::vector<PlacedVerse> placed_;
  std::vector<Character> chars_;  // the characters of the line being read
  std::size_t charCount_ = 0;     // and how many of them it has
  std::size_t lineNumber_ = 0;
  std::size_t verseCount_ = 0;
};

VerseFileReading readVerseFile(std::string_view bytes) { return VerseFileReader().read(bytes); }

std::string describeFaults(std::string_view fileName, const VerseFileReading& reading) {
  std::string text;
  for (const VerseFault& f : reading.faults) {
    text += fileName;
    if (f.line > 0) text += ":" + std::to_string(f.line);
    text += ": " + f.what + "\n";
  }
  if (reading.faultCount > reading.faults.size()) {
    text += "and " + std::to_string(reading.faultCount - reading.faults.size()) + " more\n";
  }
  return text;
}

}  // namespace hv
