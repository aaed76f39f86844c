// End to end: the game played from a verse file (--verses FILE), the
// sample file the game ships among them, and the files it refuses before
// it touches the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "expectations.h"
#include "pty_session.h"
#include "verses/verse_file.h"

namespace hv::e2e {
namespace {

// A verse as the screen shows it: in UTF-8.
struct ShownVerse {
  std::string line1;
  std::string line2;
};

// Text of code page 437 in UTF-8.
std::string shown(std::string_view cp437) {
  std::string text;
  for (const char byte : cp437) appendUtf8(text, cp437Glyph(static_cast<std::uint8_t>(byte)));
  return text;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample file's verses, read by the game's own reader.
std::vector<ShownVerse> sampleVerses() {
  const VerseFileReading reading = readVerseFile(fileBytes(HIDDENVERSE_SAMPLE_VERSES));
  std::vector<ShownVerse> verses;
  for (const VerseRecord& verse : reading.verses.verses()) verses.push_back({shown(verse.line1), shown(verse.line2)});
  return verses;
}

// A line as the board shows it with only `uncovered` (UTF-8 characters)
// uncovered: blanks stay, every other character is a dash.
std::string boardOf(std::string_view line, const std::vector<std::string_view>& uncovered = {}) {
  std::string board;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) ++length;
    const std::string_view character = line.substr(i, length);
    const bool keep = character == " " || std::find(uncovered.begin(), uncovered.end(), character) != uncovered.end();
    board += keep ? std::string(character) : "-";
    i += length;
  }
  return board;
}

// The text of a board row from column 13, trailing blanks removed.
std::string boardRow(const PtySession& session, int row) {
  std::string text = session.rowText(row).substr(12);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class OwnVersesEndToEnd : public testing::Test {
 protected:
  OwnVersesEndToEnd() { folder.writeFile("HMX.TXT", titleFile()); }

  // Starts the game on `arguments` and answers the level screen with 1.
  PtySession& startAtTheActionMenu(std::vector<std::string> arguments) {
    SessionOptions options{folder.path()};
    options.arguments = std::move(arguments);
    session.emplace(options);
    EXPECT_TRUE(session->waitForTextAt(14, 26, kLevelPrompt)) << session->screenText();
    session->send("1\r");
    EXPECT_TRUE(session->waitForTextAt(20, 28, kActionPrompt)) << session->screenText();
    return *session;
  }

  // A letter turn selecting `letter` (UTF-8, typed as the keyboard sends it).
  void selectLetter(std::string_view letter) {
    session->send("a\r");
    ASSERT_TRUE(session->waitForText("ENTER YOUR SELECTION: ")) << session->screenText();
    session->send(std::string(letter) + "\r");
    ASSERT_TRUE(session->waitForTextAt(22, 28, "PRESS SPACE BAR TO CONTINUE")) << session->screenText();
  }

  TempDir folder;
  std::optional<PtySession> session;
};

// The board is one of the sample's verses, drawn by the game's own draw,
// and selecting é uncovers it (and É) wherever that verse holds it.
TEST_F(OwnVersesEndToEnd, TheSampleFilePlays) {
  PtySession& game = startAtTheActionMenu({"--verses", HIDDENVERSE_SAMPLE_VERSES});
  std::vector<ShownVerse> candidates;
  for (const ShownVerse& verse : sampleVerses()) {
    if (boardOf(verse.line1) == boardRow(game, 13) && boardOf(verse.line2) == boardRow(game, 14)) {
      candidates.push_back(verse);
    }
  }
  ASSERT_FALSE(candidates.empty()) << "no verse of the sample fits the board\n" << game.screenText();
  selectLetter("é");
  EXPECT_NE(game.rowText(20).find("É"), std::string::npos) << game.screenText();
  bool fits = false;
  for (const ShownVerse& verse : candidates) {
    fits |= boardOf(verse.line1, {"é", "É"}) == boardRow(game, 13) &&
            boardOf(verse.line2, {"é", "É"}) == boardRow(game, 14);
  }
  EXPECT_TRUE(fits) << game.screenText();
  game.send(" ");
  ASSERT_TRUE(game.waitForTextAt(20, 28, kActionPrompt)) << game.screenText();
  game.sendFunctionKey(1);
  game.send("a\r");
  expectExit(game, game.waitForExit(), 0, "");
  expectTerminalRestored(game);
}

// One verse of the sample, the one that holds É: é uncovers both cases, and
// the verse typed in small letters wins.
TEST_F(OwnVersesEndToEnd, AnAccentedLetterInBothCasesAndAGuessInTheOtherCase) {
  const std::string sample = fileBytes(HIDDENVERSE_SAMPLE_VERSES);
  const std::size_t start = sample.find("\nÉxodo 4:3 |") + 1;
  ASSERT_NE(start, 0u);
  folder.writeFile("exodo.txt", sample.substr(start, sample.find('\n', start) - start + 1));
  const std::string line1 = "Y él le dijo Échala en tierra Y él la echó en tierra";
  const std::string line2 = "y tornóse una culebra y Moisés huía de ella";

  PtySession& game = startAtTheActionMenu({"--verses=exodo.txt"});
  EXPECT_EQ(boardRow(game, 13), boardOf(line1)) << game.screenText();
  selectLetter("é");
  EXPECT_NE(game.screenText().find("CORRECT! THERE ARE  4  É'S."), std::string::npos) << game.screenText();
  EXPECT_EQ(boardRow(game, 13), "- é- -- ---- É----- -- ------ - é- -- ---- -- ------") << game.screenText();
  EXPECT_EQ(boardRow(game, 14), boardOf(line2, {"é"})) << game.screenText();
  game.send(" ");
  ASSERT_TRUE(game.waitForTextAt(20, 28, kActionPrompt)) << game.screenText();
  game.send("b\r");
  ASSERT_TRUE(game.waitForTextAt(18, 4, "LINE 1: ")) << game.screenText();
  game.send("y él le dijo échala en tierra y él la echó en tierra\r");
  ASSERT_TRUE(game.waitForTextAt(19, 4, "LINE 2: ")) << game.screenText();
  game.send("Y TORNóSE UNA CULEBRA Y MOISéS HUíA DE ELLA\r");
  ASSERT_TRUE(game.waitForText("CONGRATULATIONS! YOU GOT IT!")) << game.screenText();
  EXPECT_EQ(boardRow(game, 13), line1);
  EXPECT_EQ(boardRow(game, 16), "Éxodo 4:3");
  // F1 during the win tune ends the game when the tune ends.
  game.sendFunctionKey(1);
  expectExit(game, game.waitForExit(), 0, "");
  expectTerminalRestored(game);
}

// A file that cannot be played: what standard error says, and the status.
struct RefusedCase {
  const char* name;
  std::string argument;  // the file as named on the command line, in the game's folder
  std::string bytes;     // what the file holds, when it is written
  std::string error;
};

void PrintTo(const RefusedCase& test, std::ostream* out) { *out << test.name; }

// Twenty-one lines with a comma in the verse, and one without a "|": twenty
// faults are listed, the other two counted.
std::string manyFaults() {
  std::string file = "# Faults\n";
  for (int i = 0; i < 21; ++i) file += "Juan 3:16 | Porque de tal manera amó Dios al mundo, que\n";
  return file + "Juan 11:35 Y lloró Jesús\n";
}

std::string manyFaultsListed() {
  std::string list;
  for (int line = 2; line <= 21; ++line) {
    list += "class.txt:" + std::to_string(line) +
            ": line 1 of the verse holds \",\" at column 51, not a letter, blank or apostrophe\n";
  }
  return list + "and 2 more\n";
}

const RefusedCase kRefused[] = {
    {"AFileWithFaults", "class.txt",
     "# Memory verses\nJohn 3:16 | For God so loved the world | that he gave his only begotten Son\n"
     "Psalm 23:1 The Lord is my shepherd\n\nRomans 6:23 | For the wages of sin is death |\n",
     "class.txt:3: no \"|\" between the reference and the verse\n"
     "class.txt:5: line 2 of the verse is empty\n"},
    {"TwentyFaultsListedThenCounted", "class.txt", manyFaults(), manyFaultsListed()},
    {"AMissingFile", "none.txt", "", "hiddenverse: none.txt: No such file or directory\n"},
    {"AFolder", "lists", "", "hiddenverse: lists: Bad file mode (not a regular file)\n"},
};

class RefusedVerseFile : public OwnVersesEndToEnd, public testing::WithParamInterface<RefusedCase> {};

// Nothing is written to the terminal: the game ends with 1 before it takes it.
TEST_P(RefusedVerseFile, EndsWithStatusOneBeforeTheTerminalIsTaken) {
  const RefusedCase& test = GetParam();
  if (!test.bytes.empty()) folder.writeFile(test.argument, test.bytes);
  std::filesystem::create_directory(folder.path() / "lists");
  SessionOptions options{folder.path()};
  options.arguments = {"--verses", test.argument};
  PtySession game(options);
  expectExit(game, game.waitForExit(), 1, test.error);
  EXPECT_EQ(game.outputBytes(), 0u) << game.screenText();
  expectTerminalRestored(game);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedVerseFile, testing::ValuesIn(kRefused),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace hv::e2e
