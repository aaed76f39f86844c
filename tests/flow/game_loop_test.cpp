// Flow tests of start-up, the title, the play-again prompt and quitting.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>

#include "support/game_harness.h"

namespace hv::test {
namespace {

constexpr std::string_view kLevelMenu = "1. NOVICE     2. ADVANCED     3. EXPERT";

// Presses F1 at a prompt and ends the answer, so the trap acts.
void quitAtPrompt(FakeTerminal& terminal) { terminal.press(Key::of(KeyCode::F1)).type("\r"); }

// Plays the one-line verse 1 at level 1 to a win, up to the play-again prompt.
void typeWinningPuzzle(FakeTerminal& terminal) {
  terminal.type("1\r").type("B\r").type("Faith without works is dead\r").type("x");
}

TEST(GameLoop, ShowsTheFirst22TitleLinesDuringTheIntroTuneThenTheLevelScreen) {
  GameHarness h(titleText(30));
  quitAtPrompt(h.terminal);
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);

  const auto* title = h.terminal.firstFrameShowing(1, "TITLE LINE 1");
  ASSERT_NE(title, nullptr);
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(title->screen.rowText(row).substr(0, 14), ("TITLE LINE " + std::to_string(row) + "   ").substr(0, 14));
  }
  EXPECT_EQ(title->screen.rowText(23), std::string(80, ' '));
  EXPECT_EQ(h.terminal.firstFrameShowing(23, "TITLE LINE 23"), nullptr);
  EXPECT_EQ(h.terminal.firstFrameShowing(21, "TITLE LINE 23"), nullptr);

  // The tune starts with the title on the screen; the level screen follows
  // on a cleared screen as playMusic returns.
  ASSERT_FALSE(h.audio.scheduled.empty());
  EXPECT_EQ(h.audio.scheduled.front().start, Time{});
  const auto* level = h.terminal.firstFrameShowing(12, kLevelMenu);
  ASSERT_NE(level, nullptr);
  EXPECT_NEAR(std::chrono::duration<double>(level->at.time_since_epoch()).count(), 9.9375, 0.002);
  EXPECT_EQ(level->screen.rowText(1), std::string(80, ' '));
  EXPECT_EQ(level->screen.rowText(12).substr(21, 39), kLevelMenu);
  EXPECT_EQ(level->screen.rowText(14).substr(25, 26), "SELECT LEVEL (1, 2 OR 3): ");
}

// A terminal too small at start-up: the game waits, blocked in one wait and
// showing nothing of the title, until the terminal is enlarged; the title
// and the intro tune then start at that moment.
TEST(GameLoop, WaitsWhileTheTerminalIsTooSmallThenShowsTheTitle) {
  GameHarness h;
  h.terminal.textScreen = false;
  int waitsWhileTooSmall = 0;
  h.terminal.onWait = [&] {
    if (!h.terminal.textScreen) ++waitsWhileTooSmall;
  };
  h.terminal.resizeAfter(std::chrono::seconds(5), true);
  quitAtPrompt(h.terminal);
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(waitsWhileTooSmall, 1);
  const auto* title = h.terminal.firstFrameShowing(1, "TITLE LINE 1");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->at, Time{} + std::chrono::seconds(5));
  ASSERT_FALSE(h.audio.scheduled.empty());
  EXPECT_EQ(h.audio.scheduled.front().start, Time{} + std::chrono::seconds(5));
  const auto* level = h.terminal.firstFrameShowing(12, kLevelMenu);
  ASSERT_NE(level, nullptr);
  EXPECT_NEAR(std::chrono::duration<double>(level->at - title->at).count(), 9.9375, 0.002);
}

// A terminal of 24 rows shows the screen whole while row 25 is unused, as
// in all of the game's play; once row 25 holds something the screen waits
// for 25 rows, or for row 25 to be blank again.
TEST(GameLoop, OnATerminalOf24RowsRow25InUseAsksFor25Rows) {
  ConsoleRig rig;
  rig.terminal.row25Shown = false;
  rig.console.clearScreen();
  rig.console.selectTextScreen();
  EXPECT_EQ(rig.console.now(), Time{}) << "row 25 is blank: no wait";
  rig.console.moveCursor(25, 1);
  rig.console.printText("ROW 25", false);
  rig.terminal.resizeAfter(std::chrono::seconds(2), true, true);
  rig.console.selectTextScreen();
  EXPECT_EQ(rig.console.now(), Time{} + std::chrono::seconds(2)) << "waited for 25 rows";
  // Back to 24 rows: the screen fits again once row 25 is cleared.
  rig.terminal.resizeAfter(Duration::zero(), true, false);
  rig.console.readWaitingKeys();
  EXPECT_FALSE(rig.terminal.showsRow25());
  rig.console.clearScreen();
  rig.console.selectTextScreen();
  EXPECT_EQ(rig.console.now(), Time{} + std::chrono::seconds(2));
}

// A whole game at 80x24: no wait, the title and the puzzle shown in rows 1 to 24.
TEST(GameLoop, AWholeGameOnATerminalOf24RowsNeverWaitsForRow25) {
  GameHarness h;
  h.terminal.row25Shown = false;
  typeWinningPuzzle(h.terminal);
  h.terminal.type("no\r");
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  for (const auto& frame : h.terminal.frames) EXPECT_FALSE(frame.screen.usesRow25());
  EXPECT_NE(h.terminal.firstFrameShowing(22, "WOULD YOU LIKE TO PLAY AGAIN?"), nullptr);
}

TEST(GameLoop, AnEmptyTitleLineIsAnEmptyRowAndCountsAsALine) {
  std::string title = "FIRST\r\r" + titleText(20);
  GameHarness h(title);
  quitAtPrompt(h.terminal);
  h.run();
  const auto* frame = h.terminal.firstFrameShowing(1, "FIRST");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->screen.rowText(2), std::string(80, ' '));
  EXPECT_NE(frame->screen.rowText(22).find("TITLE LINE 20"), std::string::npos);
}

TEST(GameLoop, AMissingTitleFileIsAFatalReport) {
  GameHarness h(std::nullopt);
  h.terminal.pressAfter(std::chrono::seconds(1), Key::character('k'));
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.message, "HMX.TXT: File not found");
  // The platform that looked for it says where.
  EXPECT_TRUE(end.titleFileMissing);
  EXPECT_EQ(h.row(2), "File not found in openInputFile");
  EXPECT_EQ(h.row(3), "");
  EXPECT_EQ(h.row(4), "Hit any key to return to system");
  EXPECT_EQ(h.console.screen().cursorRow(), 5);
  EXPECT_TRUE(h.audio.scheduled.empty());
}

TEST(GameLoop, AShortTitleFileShowsItsLinesThenTheReport) {
  GameHarness h(titleText(21));
  h.terminal.pressAfter(std::chrono::seconds(1), Key::character('k'));
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.message, (std::filesystem::canonical(h.folder) / "HMX.TXT").string() +
                             ": Input past end of file (the file has 21 lines; each line ends with a carriage return)");
  // The report's second line end and its closing one scroll rows 1 to 24.
  EXPECT_EQ(h.row(1), "TITLE LINE 3");
  EXPECT_EQ(h.row(19), "TITLE LINE 21");
  EXPECT_EQ(h.row(20), "");
  EXPECT_EQ(h.row(21), "Input past end of file in readFileLine");
  EXPECT_EQ(h.row(22), "");
  EXPECT_EQ(h.row(23), "Hit any key to return to system");
  EXPECT_EQ(h.console.screen().cursorRow(), 24);
  EXPECT_TRUE(h.audio.scheduled.empty());
}

// A platform with no files of its own hands the console the title file's
// bytes; they are read as the file would be, and a report names the file
// as it was named.
TEST(GameLoop, ATitleFileHeldInMemoryIsReadAsTheFile) {
  const FilesInMemory held{{"HMX.TXT", titleText(21)}};
  GameHarness h(std::nullopt);
  h.console.readFilesFrom(held);
  h.terminal.pressAfter(std::chrono::seconds(1), Key::character('k'));
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.message,
            "HMX.TXT: Input past end of file (the file has 21 lines; each line ends with a carriage return)");
  EXPECT_EQ(h.row(1), "TITLE LINE 3");
  EXPECT_EQ(h.row(19), "TITLE LINE 21");
  EXPECT_EQ(h.row(21), "Input past end of file in readFileLine");
}

// The report waits a short moment before it takes a key: a key typed then is
// discarded, and the next one ends the program.
TEST(GameLoop, AKeyTypedJustAfterTheReportShowsIsDiscarded) {
  GameHarness h(std::nullopt);
  h.terminal.typeAfter(std::chrono::milliseconds(200), "a").pressAfter(std::chrono::seconds(2), Key::character('k'));
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 1);
  EXPECT_NEAR(h.seconds(), 2.2, 1e-9);
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

TEST(GameLoop, KeysTypedBeforeTheReportDoNotEndIt) {
  GameHarness h(std::nullopt);
  h.terminal.typeAfter(Duration::zero(), "abc").pressAfter(std::chrono::seconds(2), Key::character('k'));
  h.run();
  EXPECT_GE(h.seconds(), 2.0);
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

struct PlayAgainCase {
  const char* answer;
  bool again;
};

class PlayAgain : public testing::TestWithParam<PlayAgainCase> {};

TEST_P(PlayAgain, OnlyYesAndYStartAnotherPuzzle) {
  GameHarness h;
  typeWinningPuzzle(h.terminal);
  h.terminal.type(std::string(GetParam().answer) + "\r");
  if (GetParam().again) {
    h.terminal.type("2\r");
    quitAtPrompt(h.terminal);
  }
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(h.verses.seeds, GetParam().again ? 2 : 1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.row(row), "") << "row " << row;
  if (GetParam().again) {
    // The level screen comes again; the title is not shown twice.
    int levelScreens = 0;
    bool before = false;
    for (const auto& frame : h.terminal.frames) {
      const bool showing = frame.screen.rowText(12).find(kLevelMenu) != std::string::npos;
      if (showing && !before) ++levelScreens;
      before = showing;
    }
    EXPECT_EQ(levelScreens, 2);
    EXPECT_EQ(h.game.state().level, 2);
    EXPECT_EQ(h.game.state().demerits, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, PlayAgain,
                         testing::Values(PlayAgainCase{"Y", true}, PlayAgainCase{"y", true}, PlayAgainCase{"YES", true},
                                         PlayAgainCase{"Yes", true}, PlayAgainCase{"yEs", true},
                                         PlayAgainCase{"  yes  ", true}, PlayAgainCase{"", false},
                                         PlayAgainCase{"N", false}, PlayAgainCase{"NO", false},
                                         PlayAgainCase{"YE", false}, PlayAgainCase{"YESS", false},
                                         PlayAgainCase{"YEAH", false}));

TEST(GameLoop, ThePlayAgainPromptAndItsEraseRuns) {
  GameHarness h;
  typeWinningPuzzle(h.terminal);
  h.terminal.type("NOPE\r");
  h.run();
  const auto* prompt = h.terminal.firstFrameShowing(22, "WOULD YOU LIKE TO PLAY AGAIN? ");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->screen.rowText(22).substr(22, 30), "WOULD YOU LIKE TO PLAY AGAIN? ");
  EXPECT_EQ(prompt->screen.cursorColumn(), 53);
  // The verse stays on the board while the answer is asked for.
  EXPECT_EQ(prompt->screen.rowText(13).substr(12, 27), "Faith without works is dead");
  EXPECT_EQ(prompt->screen.rowText(16).substr(12, 10), "James 2:20");
}

TEST(GameLoop, F1AtThePlayAgainPromptQuitsOnceTheAnswerIsEntered) {
  GameHarness h;
  typeWinningPuzzle(h.terminal);
  h.terminal.type("YE").press(Key::of(KeyCode::F1)).type("S\r").type("1\r");
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(h.game.state().playAgainAnswer, "YES");
  EXPECT_EQ(h.verses.seeds, 1);
  // The answer ignored: no erase runs ran, the screen was only cleared.
  EXPECT_EQ(h.terminal.keysLeft(), 2u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.row(row), "") << "row " << row;
}

TEST(GameLoop, F1DuringTheIntroTuneActsWhenTheTuneReturns) {
  GameHarness h;
  h.terminal.pressAfter(std::chrono::seconds(2), Key::of(KeyCode::F1));
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_NEAR(h.seconds(), 9.9375, 0.002);
  EXPECT_EQ(h.terminal.firstFrameShowing(12, kLevelMenu), nullptr);
}

TEST(GameLoop, ABreakShowsItsEndingAndEndsWithStatus130) {
  GameHarness h;
  h.terminal.type("1").press(Key::of(KeyCode::Break)).pressAfter(std::chrono::seconds(1), Key::character('q'));
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 130);
  EXPECT_EQ(end.message, "break");
  // "*Break*" is written at the cursor, right after the typed answer.
  EXPECT_EQ(h.row(14).substr(25), "SELECT LEVEL (1, 2 OR 3): 1*Break*");
  EXPECT_EQ(h.row(15), "Hit any key to return to system");
  EXPECT_EQ(h.console.screen().cursorRow(), 16);
}

// Where the game is when the terminal turns too small and Ctrl-C comes.
struct UnseenBreakCase {
  const char* name;
  int row;  // the notice comes up once this row shows `text` (0: from the start)
  const char* text;
  Duration breakDelay;   // the break, this long after the last key (whenever asked: zero)
  double latestSeconds;  // the ending comes no later
};

void PrintTo(const UnseenBreakCase& test, std::ostream* out) { *out << test.name; }

class UnseenBreak : public testing::TestWithParam<UnseenBreakCase> {};

TEST_P(UnseenBreak, EndsAtOnceWithoutTheKeyWait) {
  const UnseenBreakCase& test = GetParam();
  GameHarness h;
  h.terminal.textScreen = test.row != 0;
  h.terminal.onWait = [&] {
    if (test.row != 0 && h.console.screen().rowText(test.row).find(test.text) != std::string::npos) {
      h.terminal.textScreen = false;
    }
  };
  if (test.breakDelay == Duration::zero()) {
    h.terminal.type("1").press(Key::of(KeyCode::Break));
  } else {
    h.terminal.pressAfter(test.breakDelay, Key::of(KeyCode::Break));
  }
  // No key follows: a key wait would run out of script.
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 130);
  EXPECT_EQ(end.message, "break");
  EXPECT_LE(h.seconds(), test.latestSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnseenBreak,
    testing::Values(UnseenBreakCase{"AtStartUp", 0, "", std::chrono::seconds(1), 1.0},
                    UnseenBreakCase{"DuringTheIntroTune", 1, "TITLE LINE 1", std::chrono::seconds(2), 2.0},
                    UnseenBreakCase{"AtTheLevelPrompt", 14, "SELECT LEVEL", Duration::zero(), 10.0}),
    [](const auto& test) { return std::string(test.param.name); });

// Keys typed during a long read of the title file (a first line of many
// megabytes of zero bytes, which are dropped): Ctrl-C ends the game at once,
// F1 is kept for the step after the read, and other keys wait in the queue.
struct LongReadCase {
  const char* name;
  Key key;
  int status;
  bool titleShown;
};

void PrintTo(const LongReadCase& test, std::ostream* out) { *out << test.name; }

class KeysDuringALongTitleRead : public testing::TestWithParam<LongReadCase> {};

TEST_P(KeysDuringALongTitleRead, AreTakenWhileTheFileIsRead) {
  const LongReadCase& test = GetParam();
  GameHarness h(std::string(12u << 20, '\0') + titleText(22));
  int readsDuringTheRead = 0;
  h.terminal.onWait = [&] {
    if (h.audio.scheduled.empty()) ++readsDuringTheRead;
  };
  h.terminal.pressAfter(Duration::zero(), test.key);
  if (test.key.code == KeyCode::Character)
    h.terminal.typeAfter(Duration::zero(), "\r").press(Key::of(KeyCode::F1)).type("\r");
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, test.status);
  EXPECT_GE(readsDuringTheRead, 1);
  EXPECT_EQ(h.terminal.firstFrameShowing(1, "TITLE LINE 1") != nullptr, test.titleShown);
  if (test.key.code == KeyCode::Break) {
    EXPECT_EQ(end.message, "break");
    EXPECT_EQ(h.terminal.firstFrameShowing(1, "*Break*"), nullptr) << "no report: the game ends at once";
  }
  if (test.key.code == KeyCode::Character) {
    // The level typed during the read answered the level prompt.
    EXPECT_NE(h.terminal.firstFrameShowing(20, "SELECT ACTION"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysDuringALongTitleRead,
                         testing::Values(LongReadCase{"CtrlCEndsAtOnce", Key::of(KeyCode::Break), 130, false},
                                         LongReadCase{"F1QuitsAtTheNextStep", Key::of(KeyCode::F1), 0, false},
                                         LongReadCase{"ALevelWaitsForItsPrompt", Key::character('2'), 0, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GameLoop, ASignalEndsTheGameFromInsideAWait) {
  GameHarness h;
  h.terminal.raiseAfter(std::chrono::seconds(3), SIGTERM);
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 128 + SIGTERM);
  // The platform that took it names it.
  EXPECT_EQ(end.signalNumber, SIGTERM);
  EXPECT_EQ(end.message, "");
  EXPECT_NEAR(h.seconds(), 3.0, 1e-6);
}

TEST(GameLoop, ManyPuzzlesInOneRunStartFresh) {
  GameHarness h;
  h.verses.verses = {5, 1, 5};
  // A two-line verse lost by wrong guesses at level 3, then a one-line verse
  // won, then the two-line verse again.
  h.terminal.type("3\r");
  for (int i = 0; i < 3; ++i) {
    h.terminal.type("B\r").type("x\r").type("y\r");
    if (i < 2) h.terminal.type(" ");
  }
  h.terminal.type(" ").type("Y\r");
  h.terminal.type("1\r").type("B\r").type("faith WITHOUT works is dead\r").type("\r").type("y\r");
  h.terminal.type("2\r");
  quitAtPrompt(h.terminal);
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(h.verses.seeds, 3);
  EXPECT_EQ(h.game.state().demerits, 0);
  EXPECT_EQ(h.game.state().demeritLimit, 5);
  const auto* third = h.terminal.lastFrameShowing(18, "A. SELECT A LETTER");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->screen.rowText(6).substr(66, 3), " 0 ");
  EXPECT_EQ(third->screen.rowText(13).substr(12, 46), "---- --- ----- --- ---- ---- ---- - ---- -----");
  EXPECT_EQ(third->screen.rowText(14).substr(12, 10), "-- ------ ");

  // The second puzzle's board held only the one-line verse.
  const auto* second = h.terminal.firstFrameShowing(13, "----- ------- ----- -- ----");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->screen.rowText(14), std::string(80, ' '));
  EXPECT_EQ(second->screen.rowText(6).substr(66, 3), " 0 ");
}

}  // namespace
}  // namespace hv::test
