// The verse file the player chose on the page, read by the core's reader
// (verses/verse_file.h), the one the terminal's --verses uses too. The page
// checks each file as it is chosen, in an instance of the program that
// never plays (hv_check_verses), and shows its faults; the game then plays
// from it.
#pragma once

#include <optional>
#include <string>

#include "verses/verse_file.h"

namespace hv {

struct PageVerses {
  std::string name;          // the file's name, as the page shows it
  VerseFileReading reading;  // its verses, or its faults
};

// Reads the verse file the page holds, and hands the page its faults where
// it has any (platform.verseFaults); none where the page holds no verse
// file, and the game plays the built-in verses.
std::optional<PageVerses> readPageVerses();

}  // namespace hv

// For the page: reads the verse file it holds as readPageVerses does; the
// number of its verses, 0 where it has faults or there is none.
extern "C" int hv_check_verses();
