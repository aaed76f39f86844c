// Tests of the command line's reading: a table of argument lists and what
// each asks (help, version, the game, or the error named).
#include "terminal/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hv {
namespace {

// Drives readCommandLine through a table in which each row becomes one parameterized test, then
// checks the size of the help text separately. A row holds the arguments and the whole expected
// result, so a row about one option also proves that the other fields stay unset. The rows are
// independent, since the test builds a new argument vector for each.
struct ArgumentsCase {
  const char* name;
  std::vector<const char*> arguments;  // after the program's name
  bool help;
  bool version;
  std::string error;
  // Rows that expect no file leave this out; nullopt differs from an empty name, so "--verses="
  // must give an error and no file at all.
  std::optional<std::string> verseFile = std::nullopt;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const ArgumentsCase& test, std::ostream* out) { *out << test.name; }

const ArgumentsCase kCases[] = {
    {"None", {}, false, false, ""},
    {"Help", {"--help"}, true, false, ""},
    {"ShortHelp", {"-h"}, true, false, ""},
    {"Version", {"--version"}, false, true, ""},
    {"ShortVersion", {"-V"}, false, true, ""},
    // The first of --help and --version decides; nothing after it is read.
    {"HelpThenVersion", {"--help", "--version"}, true, false, ""},
    {"VersionThenAnything", {"-V", "--foo"}, false, true, ""},
    {"UnknownOption", {"--foo"}, false, false, "unknown argument '--foo'"},
    {"UnknownBeforeHelp", {"--foo", "--help"}, false, false, "unknown argument '--foo'"},
    {"UnknownShortOption", {"-x"}, false, false, "unknown argument '-x'"},
    {"ShortOptionsJoined", {"-hV"}, false, false, "unknown argument '-hV'"},
    {"AWord", {"play"}, false, false, "unknown argument 'play'"},
    {"AnEmptyArgument", {""}, false, false, "unknown argument ''"},
    {"HelpWithAValue", {"--help=yes"}, false, false, "unknown argument '--help=yes'"},
    {"EndOfOptions", {"--"}, false, false, ""},
    {"OperandAfterTheEnd", {"--", "--help"}, false, false, "unknown argument '--help'"},
    {"Verses", {"--verses", "class.txt"}, false, false, "", "class.txt"},
    {"VersesAttached", {"--verses=class.txt"}, false, false, "", "class.txt"},
    // The value is taken as it is, as getopt does: a name that looks like an option too.
    {"VersesNamedLikeAnOption", {"--verses", "--help"}, false, false, "", "--help"},
    {"VersesTwiceTheLastCounts", {"--verses", "a.txt", "--verses=b.txt"}, false, false, "", "b.txt"},
    {"VersesThenHelp", {"--verses", "a.txt", "--help"}, true, false, "", "a.txt"},
    {"VersesWithoutAFile", {"--verses"}, false, false, "option '--verses' needs a value"},
    {"VersesEmptyAttached", {"--verses="}, false, false, "option '--verses' needs a value"},
    {"VersesEmpty", {"--verses", ""}, false, false, "option '--verses' needs a value"},
    {"VersesAbbreviated", {"--verse", "a.txt"}, false, false, "unknown argument '--verse'"},
};

class ReadCommandLine : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadCommandLine, AsksWhatTheArgumentsSay) {
  const ArgumentsCase& test = GetParam();
  // Element 0 stands for the program's name, so {"-h"} is passed with a count of 2. No null
  // pointer closes the list; the count alone bounds it.
  std::vector<const char*> argv = {"hiddenverse"};
  argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
  const CommandLine line = readCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(line.help, test.help);
  EXPECT_EQ(line.version, test.version);
  EXPECT_EQ(line.error, test.error);
  EXPECT_EQ(line.verseFile, test.verseFile);
}

// The row's name becomes the test's suffix, so it must be unique and made of letters and digits,
// as in "Cases/ReadCommandLine.AsksWhatTheArgumentsSay/ShortHelp".
INSTANTIATE_TEST_SUITE_P(Cases, ReadCommandLine, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(HelpText, NamesEveryOptionOfTheUsageAndFitsATerminal) {
  const std::string help(helpText());
  EXPECT_NE(help.find(std::string(usageLine())), std::string::npos);
  int lines = 0;
  // Counts newlines, so a line counts once it is ended.
  for (const char c : help) lines += c == '\n' ? 1 : 0;
  EXPECT_LE(lines, 23);
  std::size_t start = 0;
  // The step moves start just past the newline found and searches from there: in "ab\ncd\n" the
  // ends are 2 and 5, the starts 0 and 3, and both lengths 2.
  for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start = end + 1)) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace hv
