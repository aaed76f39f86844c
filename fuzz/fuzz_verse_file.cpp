// Fuzz target of the verse-file reader: random bytes are read as a verse
// file. A file is taken or refused, never both: a refused one has faults in
// line order, at most twenty of them kept, each message free of control
// characters (so a file cannot write escapes to the player's terminal
// through its fault list); a taken one holds 1 to 10,000 verses that keep
// every rule of the game's verses, and written back out as a verse file
// they read as the same verses. The seeds are small files at the rules'
// edges; fuzz/run-fuzzers adds the sample files of verses/.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/letters.h"
#include "fuzz_check.h"
#include "verses/verse_file.h"

using hv::fuzz::check;

namespace {

// Whether `text` holds no control character: no byte below 32, no DEL, no
// C1 control (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
bool freeOfControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x20 || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) < 0xA0) return false;
  }
  return true;
}

// Whether a field of the game's bytes keeps its rules: its length, no blank
// at either end, its characters, and for a verse line no two blanks together.
bool keepsTheRules(std::string_view field, std::size_t longest, bool reference) {
  if (field.empty() || field.size() > longest || field.front() == ' ' || field.back() == ' ') return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(field[i]);
    const bool allowed = hv::isLetter(b) || b == ' ' || (reference ? (b == ':' || (b >= '0' && b <= '9')) : b == '\'');
    if (!allowed) return false;
    if (!reference && b == ' ' && field[i - 1] == ' ') return false;
  }
  return true;
}

// Appends the game's bytes of `field` to `out` in UTF-8.
void appendUtf8(std::string& out, std::string_view field) {
  for (const char byte : field) {
    const char32_t c = hv::cp437Glyph(static_cast<std::uint8_t>(byte));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {  // every letter of the game lies below U+0800
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

}  // namespace

// Reads one input as a verse file and checks what came of it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const hv::VerseFileReading reading = hv::readVerseFile(bytes);
  const auto verses = reading.verses.verses();

  check(reading.faults.size() == std::min(reading.faultCount, hv::kFaultsListed));
  const std::string list = hv::describeFaults("f", reading);
  std::size_t listLines = 0;
  for (const char c : list) listLines += c == '\n' ? 1 : 0;
  check(listLines == reading.faults.size() + (reading.faultCount > reading.faults.size() ? 1 : 0));

  if (!reading.ok()) {
    check(verses.empty());
    const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    std::size_t previous = 1;
    for (const hv::VerseFault& fault : reading.faults) {
      check(!fault.what.empty() && freeOfControls(fault.what));
      check(previous > 0);  // a fault of the file as a whole comes last
      check(fault.line == 0 || (fault.line >= previous && fault.line <= lines));
      previous = fault.line;
    }
    return 0;
  }

  check(!verses.empty() && verses.size() <= hv::kMostVerses);
  std::string written;
  for (const hv::VerseRecord& verse : verses) {
    check(keepsTheRules(verse.reference, hv::kLongestReference, true));
    check(keepsTheRules(verse.line1, hv::kLongestVerseLine, false));
    check(verse.line2.empty() || keepsTheRules(verse.line2, hv::kLongestVerseLine, false));
    appendUtf8(written, verse.reference);
    written += " | ";
    appendUtf8(written, verse.line1);
    if (!verse.line2.empty()) {
      written += " | ";
      appendUtf8(written, verse.line2);
    }
    written += "\n";
  }
  const hv::VerseFileReading again = hv::readVerseFile(written);
  check(again.ok() && again.verses.verses().size() == verses.size());
  for (std::size_t i = 0; i < verses.size(); ++i) {
    const hv::VerseRecord& a = verses[i];
    const hv::VerseRecord& b = again.verses.verses()[i];
    check(a.reference == b.reference && a.line1 == b.line1 && a.line2 == b.line2);
  }
  return 0;
}
