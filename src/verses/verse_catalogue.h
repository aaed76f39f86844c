// The verse catalogue: the game's whole stock of puzzles, one hundred verses
// of one or two lines with their references, fixed when the program is built.
#pragma once

#include <array>
#include <string_view>

namespace hv {

struct VerseRecord {
  std::string_view line1;      // the first or only line, 14 to 52 characters
  std::string_view line2;      // the second line; empty for a one-line verse
  std::string_view reference;  // book, chapter and verse, 8 to 20 characters
};

inline constexpr int kVerseCount = 100;

// Entry n (1 to 100) is verseCatalogue[n - 1].
extern const std::array<VerseRecord, kVerseCount> verseCatalogue;

}  // namespace hv
