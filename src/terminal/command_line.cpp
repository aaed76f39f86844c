// The options and their reading. The help text is the program's own short
// manual; the manual page says the same at length.
#include "terminal/command_line.h"

#include <cstring>

namespace hv {
namespace {

// One option: its long and short names ("" where it has none), whether a
// value follows it, and what it sets.
struct Option {
  // Filled in every row: findOption compares it without the emptiness test the short name gets,
  // and the message for a missing value quotes it.
  const char* longName;
  const char* shortName;
  bool takesValue;
  // The value is a view of the argument's own characters, so a setter that keeps it makes a string
  // of it; it is empty for an option that takes none.
  void (*set)(CommandLine& line, std::string_view value);
};

const Option kOptions[] = {
    {"--help", "-h", false, [](CommandLine& line, std::string_view) { line.help = true; }},
    {"--version", "-V", false, [](CommandLine& line, std::string_view) { line.version = true; }},
    {"--verses", "", true, [](CommandLine& line, std::string_view value) { line.verseFile = std::string(value); }},
};

// The option an argument names, with the value it carries after "=", if any.
const Option* findOption(std::string_view argument, std::string_view& attachedValue, bool& hasAttached) {
  // attachedValue is written only for the "=" form, so the caller passes it in empty.
  hasAttached = false;
  for (const Option& option : kOptions) {
    const std::string_view longName = option.longName;
    const std::string_view shortName = option.shortName;
    // Without the emptiness test, an empty argument would match a row that has no short name, such
    // as --verses.
    if (argument == longName || (!shortName.empty() && argument == shortName)) return &option;
    // The size test comes first so that the index of the "=" lies inside the argument. For
    // "--verses=a.txt" the name is 8 long, the "=" is at 8 and the value starts at 9; "--versesX"
    // and "--help=x" match nothing.
    if (option.takesValue && argument.size() > longName.size() && argument.substr(0, longName.size()) == longName &&
        argument[longName.size()] == '=') {
      attachedValue = argument.substr(longName.size() + 1);
      hasAttached = true;
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  // "--help --foo" ends here with help set and no error, while "--foo --help" returns the error
  // first.
  for (int i = 1; i < argc && !line.help && !line.version; ++i) {
    const std::string_view argument = argv[i];
    // Only the first "--" is skipped; a second one is reported as an unknown argument.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view value;
    bool hasAttached = false;
    const Option* option = optionsEnded ? nullptr : findOption(argument, value, hasAttached);
    if (option == nullptr) {
      line.error = "unknown argument '" + std::string(argument) + "'";
      return line;
    }
    if (option->takesValue) {
      // The next argument is taken whatever it looks like, so "--verses --help" names a file
      // "--help", and stepping i keeps it from being read again as an option. "--verses= a.txt"
      // does not take a.txt: its attached value is empty, which is an error.
      if (!hasAttached && i + 1 < argc) value = argv[++i];
      // Missing, or empty: no file is named "".
      if (value.empty()) {
        line.error = "option '" + std::string(option->longName) + "' needs a value";
        return line;
      }
    }
    option->set(line, value);
  }
  return line;
}

std::string_view usageLine() { return "usage: hiddenverse [--verses FILE] [-h | --help | -V | --version]\n"; }

// Its second line repeats usageLine(), so the two change together. At 23 lines it leaves one row
// of 24 for the shell's prompt.
std::string_view helpText() {
  return "Hidden Verse, a verse-guessing game for the text terminal.\n"
         "usage: hiddenverse [--verses FILE] [-h | --help | -V | --version]\n"
         "\n"
         "A verse hides behind dashes. At the action menu, A selects a letter (every\n"
         "place that holds it is uncovered) and B guesses the verse: only a right guess\n"
         "wins, uncovering every letter does not. Vowels, misses and wrong guesses cost\n"
         "demerits; at the level's limit (7, 5 or 3) the puzzle is lost.\n"
         "\n"
         "Keys: F1 quits (at a prompt once answered, as a tune ends); Ctrl-C breaks off;\n"
         "Ctrl-L redraws; Ctrl-Z suspends. Typing: Left, Right, Ctrl-Left, Ctrl-Right,\n"
         "Home, End, Backspace, Delete, Insert, Tab, Esc (erase), Ctrl-End and Enter.\n"
         "\n"
         "--verses FILE plays FILE's verses, UTF-8 text, one a line (\"#\" a comment):\n"
         "  # Memory verses, spring term\n"
         "  John 3:16 | For God so loved the world | that he gave his only begotten Son\n"
         "  Psalm 23:1 | The Lord is my shepherd I shall not want\n"
         "Title file: HMX.TXT in the folder the game starts in, else the one installed\n"
         "with the game: plain text (UTF-8, or else code page 437), lines ending with a\n"
         "carriage return, at least 22 lines (the first 22 are shown).\n"
         "The game needs a terminal of at least 80x24 that can place the cursor.\n"
         "Exit status: 0 the player stopped or pressed F1; 1 a fatal error (such as a\n"
         "missing title file or a verse file with faults); 2 no usable terminal, or a\n"
         "wrong argument; 130 Ctrl-C; 128 plus n when signal n ended the game.\n";
}

}  // namespace hv
