// End to end: whole puzzles played in the real binary as a player would, one
// won and one lost, then another round declined. The verse is the program's
// own random choice; the test tells it from the board's pattern of dashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "expectations.h"
#include "pty_session.h"
#include "verses/verse_catalogue.h"

namespace hv::e2e {
namespace {

// The board's pattern of a verse line: blanks stay, everything else is a dash.
std::string maskOf(std::string_view line) {
  std::string mask;
  for (const char c : line) mask += c == ' ' ? ' ' : '-';
  return mask;
}

// The line in capitals (a to z become A to Z), as a player may type a guess.
std::string inCapitals(std::string_view line) {
  std::string capitals(line);
  for (char& c : capitals) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return capitals;
}

// The text of a board row from column 13, trailing blanks removed.
std::string boardRow(const PtySession& session, int row) {
  std::string text = session.rowText(row).substr(12);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The catalogue entries whose lines the board could be hiding.
std::vector<const VerseRecord*> candidates(const PtySession& session) {
  const std::string line1 = boardRow(session, 13);
  const std::string line2 = boardRow(session, 14);
  std::vector<const VerseRecord*> found;
  for (const VerseRecord& verse : verseCatalogue) {
    if (maskOf(verse.line1) == line1 && maskOf(verse.line2) == line2) found.push_back(&verse);
  }
  return found;
}

// Types a guess at the action menu, one or two lines as the verse asks.
void guess(PtySession& session, std::string_view line1, std::string_view line2, bool twoLines) {
  session.send("b\r");
  if (twoLines) {
    ASSERT_TRUE(session.waitForTextAt(18, 4, "LINE 1: ")) << session.screenText();
    session.send(std::string(line1) + "\r");
    ASSERT_TRUE(session.waitForTextAt(19, 4, "LINE 2: ")) << session.screenText();
    session.send(std::string(line2) + "\r");
  } else {
    ASSERT_TRUE(session.waitForTextAt(18, 1, "ENTER GUESS: ")) << session.screenText();
    session.send(std::string(line1) + "\r");
  }
}

// Waits until the screen shows one of two texts; which one, or nothing at the time-out.
std::optional<int> waitForEither(PtySession& session, std::string_view first, std::string_view second) {
  const auto deadline = std::chrono::steady_clock::now() + kLongWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (session.waitForText(first, 100ms)) return 1;
    if (session.waitForText(second, 100ms)) return 2;
  }
  return std::nullopt;
}

// Whole puzzles on a terminal of 80x25, and of 80x24 as most terminals open
// (and tmux gives with its status line): the game's play never writes row 25.
class WholePuzzles : public testing::TestWithParam<int> {
 protected:
  WholePuzzles() { folder.writeFile("HMX.TXT", titleFile()); }
  TempDir folder;
};

TEST_P(WholePuzzles, OneWonOneLostThenTheGameEnds) {
  PtySession session({folder.path(), "xterm-256color", GetParam()});
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();

  // A won puzzle at NOVICE: guess each verse the board could hide until one is right.
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  const auto verses = candidates(session);
  ASSERT_FALSE(verses.empty()) << session.screenText();
  ASSERT_LE(verses.size(), 6u);
  bool won = false;
  for (const VerseRecord* verse : verses) {
    guess(session, inCapitals(verse->line1), verse->line2, !verse->line2.empty());
    const auto outcome =
        waitForEither(session, "CONGRATULATIONS! YOU GOT IT!  PRESS SPACE BAR TO CONTINUE.", "SORRY, WRONG ANSWER.");
    ASSERT_TRUE(outcome) << session.screenText();
    if (*outcome == 1) {
      EXPECT_EQ(boardRow(session, 13), verse->line1);
      EXPECT_EQ(boardRow(session, 16), verse->reference);
      won = true;
      break;
    }
    ASSERT_TRUE(session.waitForTextAt(22, 36, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
    session.send(" ");
    ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  }
  ASSERT_TRUE(won) << session.screenText();
  // The win tune holds the game for about 11 s; a key then goes on.
  session.send("x");
  ASSERT_TRUE(session.waitForTextAt(22, 23, kPlayAgainPrompt)) << session.screenText();
  session.send("yes\r");

  // A lost puzzle at EXPERT: three wrong guesses.
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("3\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  EXPECT_EQ(session.rowText(6).substr(66, 3), " 0 ");
  const auto hidden = candidates(session);
  ASSERT_FALSE(hidden.empty()) << session.screenText();
  const bool twoLines = !hidden.front()->line2.empty();
  for (int wrong = 1; wrong <= 3; ++wrong) {
    guess(session, "not the verse", "nor this", twoLines);
    ASSERT_TRUE(session.waitForTextAt(6, 67, " " + std::to_string(wrong) + " ")) << session.screenText();
    if (wrong < 3) {
      ASSERT_TRUE(session.waitForTextAt(22, 36, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
      session.send(" ");
      ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
    }
  }
  ASSERT_TRUE(session.waitForTextAt(22, 13, "THAT WAS YOUR LAST CHANCE. BETTER LUCK NEXT TIME."))
      << session.screenText();
  ASSERT_TRUE(session.waitForTextAt(23, 13, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
  bool shown = false;
  for (const VerseRecord* verse : hidden) shown |= boardRow(session, 13) == verse->line1;
  EXPECT_TRUE(shown) << session.screenText();
  session.send(" ");
  ASSERT_TRUE(session.waitForTextAt(22, 23, kPlayAgainPrompt)) << session.screenText();

  // An answer that runs to the last cell of row 24, the bottom-right cell of
  // a terminal of 24 rows: it shows there, and nothing scrolls.
  const std::string firstRow = session.rowText(1);
  constexpr int kAnswerColumn = 23 + static_cast<int>(kPlayAgainPrompt.size());
  session.send(std::string(80 - kAnswerColumn + 1 + 2 * 80, 'N'));
  ASSERT_TRUE(session.waitForTextAt(24, 1, std::string(80, 'N'))) << session.screenText();
  EXPECT_EQ(session.rowText(23), std::string(80, 'N'));
  EXPECT_EQ(session.rowText(22).substr(kAnswerColumn - 1), std::string(80 - kAnswerColumn + 1, 'N'));
  EXPECT_EQ(session.rowText(1), firstRow);
  // Home, then Ctrl-End erases it all.
  session.send("\x1b[H\x1b[1;5F");
  ASSERT_TRUE(session.waitForTextAt(24, 1, std::string(80, ' '))) << session.screenText();
  session.send("no\r");

  expectExit(session, session.waitForExit(), 0, "");
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Rows, WholePuzzles, testing::Values(25, 24),
                         [](const auto& test) { return "80x" + std::to_string(test.param); });

}  // namespace
}  // namespace hv::e2e
