// The command line: the options the program takes, read from argv one by
// one. Each option is a row of one table (its names, whether it takes a
// value, what it sets), so an option with a value (given as "--name value"
// or "--name=value") fits beside the others without a change to the reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hv {

struct CommandLine {
  bool help = false;     // -h, --help: print the usage and end
  bool version = false;  // -V, --version: print the version and end
  // --verses FILE: the verse file to play from; nothing: the built-in verses.
  std::optional<std::string> verseFile;
  // What is wrong with the arguments ("unknown argument '--foo'"); empty where nothing is.
  std::string error;
};

// Reads the arguments after the program's name, in order. --help and
// --version decide at once (what follows them is not read, as GNU programs
// do); the first argument that is no option, or an option without its
// value (none follows it, or it is empty), is the error. An option given
// twice takes its last value. "--" ends the options; the game takes no
// operands, so anything after it is an error too.
CommandLine readCommandLine(int argc, const char* const* argv);

// The one-line usage, ending in a line feed.
std::string_view usageLine();
// What --help prints: the usage and a short account of the game; it fits a terminal of 24 rows.
std::string_view helpText();

}  // namespace hv
