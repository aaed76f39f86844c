// The verse file: the player's own list of verses, one a line, read from
// UTF-8 text into the game's verses in code page 437, or refused with every
// fault it holds. Both platforms read the file themselves (the terminal from
// its path, the page from a chosen or fetched file) and hand its bytes here.
//
// The format:
//
//   # Memory verses, spring term
//   John 3:16 | For God so loved the world | that he gave his only begotten Son
//   Psalm 23:1 | The Lord is my shepherd I shall not want
//
// A verse line holds the reference, a "|", the first line of the verse and,
// for a two-line verse, another "|" and the second line. Blanks and tabs
// around each field are not part of it. Empty lines, lines of blanks and
// tabs, and lines whose first character other than those is "#" are skipped. Lines
// end in LF or CR LF; a byte order mark at the very start is skipped.
//
// A line of the verse has 1 to 52 characters: letters (A to Z, a to z and
// the accented letters code page 437 holds, console/letters.h), the
// apostrophe, and single blanks between words. A reference has 1 to 20
// characters: letters, digits, blanks and colons. A file holds 1 to 10,000
// verses. An accented letter may also be written as its letter followed by
// a combining accent, and the typographic apostrophe U+2019 stands for the
// apostrophe.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "verses/verse_catalogue.h"

namespace hv {

// The largest verse file the platforms read, in bytes (4 MiB).
inline constexpr std::size_t kLargestVerseFile = 4 * 1024 * 1024;
// The most verses a file may hold.
inline constexpr std::size_t kMostVerses = 10'000;
// The longest line of a verse and the longest reference, in characters.
inline constexpr std::size_t kLongestVerseLine = 52;
inline constexpr std::size_t kLongestReference = 20;
// The most faults the list shows; the rest are counted.
inline constexpr std::size_t kFaultsListed = 20;

// One fault of a verse file.
struct VerseFault {
  std::size_t line = 0;  // the line it stands in, from 1; 0 for the file as a whole
  std::string what;      // what is wrong, in UTF-8, without the file name or a line end

  bool operator==(const VerseFault&) const = default;
};

// The verses of a file: their text in code page 437, held once, and a
// record of each pointing into it. Moving the list keeps the records valid.
class VerseList {
 public:
  VerseList() = default;
  VerseList(VerseList&&) noexcept = default;
  VerseList& operator=(VerseList&&) noexcept = default;
  VerseList(const VerseList&) = delete;
  VerseList& operator=(const VerseList&) = delete;

  // The verses in file order; verse n of the game is verses()[n - 1].
  std::span<const VerseRecord> verses() const { return records_; }

 private:
  friend class VerseFileReader;

  std::vector<char> text_;
  std::vector<VerseRecord> records_;
};

// What reading a verse file gave: its verses, or its faults.
struct VerseFileReading {
  VerseList verses;                // every verse of the file; empty when it has a fault
  std::vector<VerseFault> faults;  // the first kFaultsListed faults, in line order
  std::size_t faultCount = 0;      // every fault of the file, listed or not

  bool ok() const { return faultCount == 0; }
};

// Reads the bytes of a verse file.
VerseFileReading readVerseFile(std::string_view bytes);

// The faults as the player sees them, each on a line of its own ending in a
// line end: "FILE:LINE: what is wrong" ("FILE: what is wrong" for the file
// as a whole), at most kFaultsListed of them, then "and N more" for the
// rest. `fileName` is the name the player gave (UTF-8).
std::string describeFaults(std::string_view fileName, const VerseFileReading& reading);

}  // namespace hv
