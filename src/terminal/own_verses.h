// The player's own verses (--verses FILE): the file read whole, before the
// game takes the terminal, and its verses, or what standard error says in
// their place. Only a regular file of at most kLargestVerseFile bytes is
// read; the verse file's rules are the core's (verses/verse_file.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "verses/verse_file.h"

namespace hv {

// The bytes of a file, or why they could not be had.
struct FileBytes {
  std::string bytes;
  // The reason, in the system's words ("No such file or directory", "File
  // too large (at most 4 MiB)", "Bad file mode (not a regular file)"); empty
  // when the bytes were read.
  std::string error;
};

// Reads a whole regular file of at most `largest` bytes. The open never
// blocks (a FIFO without a writer would hold it), and anything but a regular
// file is refused before a read, as the title file is.
FileBytes readRegularFile(const std::string& path, std::size_t largest);

// What reading the verse file gave.
struct OwnVerses {
  VerseFileReading reading;  // its verses, where `refusal` is empty
  // The lines for standard error, each ending in a line feed: the system's
  // reason ("hiddenverse: FILE: No such file or directory") or every fault
  // ("FILE:LINE: what is wrong", at most 20, then "and N more"). Empty: the
  // verses are to be played.
  std::string refusal;
};

// Reads the verse file at `path`; its name in the refusal is `path` as given.
OwnVerses readOwnVerses(const std::string& path);

// A file name as standard error shows it: a control character (C0, DEL, or
// C1 written in UTF-8) as \xHH, so a name cannot move the cursor or change
// the terminal's state.
std::string printableFileName(std::string_view name);

}  // namespace hv
