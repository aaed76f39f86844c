// Flow tests of a puzzle: the board, the action menu, letter turns, guesses,
// the level screen and the lost puzzle, with their screens and sounds.
#include <gtest/gtest.h>

#include "support/game_harness.h"

namespace hv::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kSpaceBar = "PRESS SPACE BAR TO CONTINUE";
const std::string kMargin(12, ' ');

// A puzzle of verse `verse` at `level`, played by a script and ended by F1 at the next prompt.
class Puzzle : public testing::Test {
 protected:
  // The player answers the level screen once the intro tune has died away.
  void start(int verse, int level) {
    h.verses.verses = {verse};
    h.terminal.typeAfter(kAfterTheIntroTune, std::to_string(level) + "\r");
  }
  // Ends the run with F1 at the next prompt.
  ProgramEnd finish() {
    h.terminal.press(Key::of(KeyCode::F1)).type("\r");
    return h.run();
  }
  // Two misses at level 3; the player lets each tone end before going on.
  void missTwiceAndLetTheTonesEnd() {
    for (int i = 0; i < 2; ++i) {
      letter("z");
      h.terminal.pressAfter(1s, Key::character(' '));
    }
  }
  void letter(std::string_view selection) { h.terminal.type("A\r").type(std::string(selection) + "\r"); }
  const FakeTerminal::Frame& frameShowing(int row, std::string_view text) {
    const auto* frame = h.terminal.firstFrameShowing(row, text);
    if (frame == nullptr) throw std::runtime_error("no frame shows " + std::string(text));
    return *frame;
  }
  static std::string cells(const Screen& screen, int row, int column, int length) {
    return screen.rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
  }
  // The frequencies and lengths of the tones sounded after the intro tune.
  std::vector<std::pair<int, std::uint32_t>> tonesAfterIntro() const {
    std::vector<std::pair<int, std::uint32_t>> result;
    for (const auto& s : h.audio.tones()) {
      if (s.start >= Time{} + kAfterTheIntroTune) result.emplace_back(s.element.frequencyHz, s.element.units);
    }
    return result;
  }

  GameHarness h;
};

TEST_F(Puzzle, TheBoardOfAOneLineVerse) {
  start(1, 1);
  finish();
  const auto& board = frameShowing(13, "-----");
  EXPECT_EQ(cells(board.screen, 4, 65, 7), "DEMERIT");
  EXPECT_EQ(cells(board.screen, 5, 66, 5), "COUNT");
  EXPECT_EQ(cells(board.screen, 6, 67, 3), " 0 ");
  EXPECT_EQ(board.screen.rowText(13), kMargin + "----- ------- ----- -- ----" + std::string(41, ' '));
  EXPECT_EQ(board.screen.rowText(14), std::string(80, ' '));
  EXPECT_EQ(cells(board.screen, 18, 13, 49), "A. SELECT A LETTER                B. MAKE A GUESS");
  EXPECT_EQ(cells(board.screen, 20, 28, 15), "SELECT ACTION: ");
  EXPECT_EQ(board.screen.cursorRow(), 20);
  EXPECT_EQ(board.screen.cursorColumn(), 43);
}

TEST_F(Puzzle, TheBoardOfATwoLineVerseWithTheApostrophe) {
  start(5, 1);
  finish();
  const auto& board = frameShowing(13, "----");
  EXPECT_EQ(board.screen.rowText(13).substr(12, 46), "---- --- ----- --- ---- ---- ---- - ---- -----");
  EXPECT_EQ(board.screen.rowText(14).substr(12, 10), "-- ------ ");
}

TEST_F(Puzzle, AHitInSeveralPlacesUncoversThemInTheVersesOwnCase) {
  start(1, 1);
  letter("t");
  h.terminal.type("x").type(" ");
  finish();
  const auto& hit = frameShowing(22, kSpaceBar);
  EXPECT_EQ(hit.screen.rowText(13).substr(12, 27), "---t- --t---t ----- -- ----");
  EXPECT_EQ(hit.screen.rowText(20).substr(27, 28), "CORRECT! THERE ARE  3  T'S. ");
  EXPECT_EQ(cells(hit.screen, 6, 67, 3), " 0 ");
  EXPECT_EQ(cells(hit.screen, 22, 28, 27), kSpaceBar);
  // The three hit tones, back to back; the prompt appears while the last sounds.
  const auto tones = h.audio.tones();
  ASSERT_GE(tones.size(), 3u);
  const auto& last = tones[tones.size() - 1];
  const auto& middle = tones[tones.size() - 2];
  const auto& first = tones[tones.size() - 3];
  EXPECT_EQ(first.element, (SoundElement{800, 66}));
  EXPECT_EQ(middle.element, (SoundElement{1000, 66}));
  EXPECT_EQ(last.element, (SoundElement{1200, 220}));
  EXPECT_EQ(middle.start, first.start + 66 * kMusicUnit);
  EXPECT_EQ(last.start, middle.start + 66 * kMusicUnit);
  // playTone of 1200 Hz returned once 800 Hz was in its last step, before 1000 Hz began.
  EXPECT_LT(hit.at, last.start + 220 * kMusicUnit);
  EXPECT_GE(hit.at, middle.start - kPlayerStep);
  // After the space bar the dialogue rows are erased and the menu returns.
  EXPECT_EQ(h.game.state().demerits, 0);
  EXPECT_EQ(h.game.state().maskedLine1, "---t- --t---t ----- -- ----");
}

TEST_F(Puzzle, OnlyTheSpaceBarEndsTheContinueWaitAndTheTurnIsErased) {
  start(1, 1);
  letter("F");
  h.terminal.type("x").press(Key::of(KeyCode::Enter)).press(Key::of(KeyCode::Left)).type(" ");
  finish();
  const auto& hit = frameShowing(22, kSpaceBar);
  EXPECT_EQ(hit.screen.rowText(20).substr(27, 21), "CORRECT! THERE IS 1 F");
  EXPECT_EQ(hit.screen.rowText(20).substr(48, 2), ". ");
  const Screen& now = h.terminal.lastFrameShowing(18, "A. SELECT A LETTER")->screen;
  EXPECT_EQ(cells(now, 22, 28, 28), std::string(28, ' '));
  EXPECT_EQ(cells(now, 20, 43, 24), std::string(24, ' '));
  EXPECT_EQ(now.rowText(13).substr(12, 27), "F---- ------- ----- -- ----");
  EXPECT_EQ(cells(now, 18, 13, 15), "A. SELECT A LET");
}

TEST_F(Puzzle, AMissCostsADemeritWithItsToneAndMessage) {
  start(1, 1);
  letter("z");
  h.terminal.type(" ");
  finish();
  const auto& miss = frameShowing(22, kSpaceBar);
  EXPECT_EQ(miss.screen.rowText(20).substr(27, 25), "OOPS, THERE ARE NO Z'S.  ");
  EXPECT_EQ(cells(miss.screen, 6, 67, 3), " 1 ");
  EXPECT_EQ(tonesAfterIntro(), (std::vector<std::pair<int, std::uint32_t>>{{100, 220}}));
}

struct SelectionCase {
  int verse;
  const char* selection;
  float demerits;       // after the turn
  const char* message;  // row 20 from column 28
};

class Selection : public Puzzle, public testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, ChargesAndReportsAsTheRulesSay) {
  const SelectionCase& c = GetParam();
  start(c.verse, 1);
  letter(c.selection);
  h.terminal.type(" ");
  finish();
  const auto& turn = frameShowing(22, kSpaceBar);
  EXPECT_EQ(turn.screen.rowText(20).substr(27, std::string_view(c.message).size()), c.message);
  EXPECT_EQ(h.game.state().demerits, c.demerits);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    testing::Values(SelectionCase{1, "a", 1, "CORRECT! THERE ARE  2  A'S."},      // a vowel held
                    SelectionCase{33, "i", 1, "CORRECT! THERE IS 1 I."},          // a vowel held once
                    SelectionCase{33, "e", 2, "OOPS, THERE ARE NO E'S. "},        // a vowel not held
                    SelectionCase{1, "", 2, "OOPS, THERE ARE NO 'S. "},           // the empty selection
                    SelectionCase{1, "   ", 2, "OOPS, THERE ARE NO 'S. "},        // blanks only
                    SelectionCase{1, "th", 1, "OOPS, THERE ARE NO TH'S. "},       // several characters
                    SelectionCase{1, "AE", 2, "OOPS, THERE ARE NO AE'S. "},       // a run of vowels
                    SelectionCase{40, "'", 0, "CORRECT! THERE IS 1 '."},          // the apostrophe
                    SelectionCase{40, "o", 1, "CORRECT! THERE ARE  5  O'S."}));   // a vowel found often
// clang-format on

TEST_F(Puzzle, TheApostropheIsUncoveredOnlyWhenSelected) {
  start(40, 1);
  letter("'");
  h.terminal.type(" ");
  finish();
  EXPECT_EQ(h.game.state().maskedLine1, "---- ----- --- ----- --- --------'- -----");
}

TEST_F(Puzzle, ALongSelectionWrapsPieceByPiece) {
  start(1, 1);
  const std::string selection(60, 'Q');
  letter(selection);
  h.terminal.type(" ");
  finish();
  const auto& miss = frameShowing(22, kSpaceBar);
  // "OOPS, THERE ARE NO " fits on row 20; the selection does not, so it starts row 21.
  EXPECT_EQ(miss.screen.rowText(20).substr(27, 19), "OOPS, THERE ARE NO ");
  EXPECT_EQ(miss.screen.rowText(21), selection + "'S. " + std::string(16, ' '));
}

// After a miss the erase of row 20 covers columns 28 to 66, no more and no
// less: of a message that runs to column 68, its last two characters stay.
TEST_F(Puzzle, TheMissMessageIsErasedFromColumn28To66) {
  start(1, 1);
  letter(std::string(18, 'Q'));  // "OOPS, THERE ARE NO " + 18 + "'S. " ends in column 68
  h.terminal.type(" ");
  finish();
  const auto& miss = frameShowing(22, kSpaceBar);
  EXPECT_EQ(cells(miss.screen, 20, 65, 4), "'S. ");
  // The menu is back; its prompt takes columns 28 to 42 again.
  const Screen& after = h.terminal.lastFrameShowing(18, "A. SELECT A LETTER")->screen;
  EXPECT_EQ(cells(after, 20, 43, 26), std::string(24, ' ') + ". ");
}

TEST_F(Puzzle, RefusedActionAnswersRingTheBellAndAskAgainInPlace) {
  start(1, 1);
  h.terminal.type("\r").type("AB\r").type("A.\r").type("1\r").type("CCCCCCCCCCCC\r").type("b\r");
  h.terminal.type("x\r").type(" ");
  finish();
  EXPECT_EQ(h.terminal.bells.size(), 5u);
  const auto& retry = frameShowing(22, "INVALID SELECTION, TRY AGAIN: ");
  EXPECT_EQ(cells(retry.screen, 22, 20, 30), "INVALID SELECTION, TRY AGAIN: ");
  EXPECT_EQ(retry.screen.cursorColumn(), 50);
  // The menu is erased; the tail of the long refused answer stays beyond the erase run.
  const auto& guess = frameShowing(18, "ENTER GUESS: ");
  EXPECT_EQ(cells(guess.screen, 18, 13, 49).find("A. SELECT"), std::string::npos);
  EXPECT_EQ(cells(guess.screen, 22, 20, 34), std::string(34, ' '));
  EXPECT_EQ(cells(guess.screen, 22, 54, 8), "CCCCCCCC");
  EXPECT_EQ(cells(guess.screen, 20, 28, 19), std::string(19, ' '));
}

struct GuessCase {
  int verse;
  const char* line1;
  const char* line2;  // nullptr for a one-line verse
  bool right;
};

class Guess : public Puzzle, public testing::WithParamInterface<GuessCase> {};

TEST_P(Guess, TheLineTestIgnoresOnlyTheCaseOfLetters) {
  const GuessCase& c = GetParam();
  start(c.verse, 1);
  h.terminal.type("B\r").type(std::string(c.line1) + "\r");
  if (c.line2 != nullptr) h.terminal.type(std::string(c.line2) + "\r");
  h.terminal.type(" ");
  finish();
  if (c.right) {
    EXPECT_NE(h.terminal.firstFrameShowing(22, "CONGRATULATIONS! YOU GOT IT!  PRESS SPACE BAR TO CONTINUE."), nullptr);
    EXPECT_EQ(h.game.state().demerits, 0);
  } else {
    EXPECT_NE(h.terminal.firstFrameShowing(22, "SORRY, WRONG ANSWER.   PRESS SPACE BAR TO CONTINUE"), nullptr);
    EXPECT_EQ(h.game.state().demerits, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Guess,
    testing::Values(GuessCase{1, "FAITH WITHOUT WORKS IS DEAD", nullptr, true},
                    GuessCase{1, "faith without works is dead", nullptr, true},
                    GuessCase{1, "Faith without works is dead.", nullptr, false},
                    GuessCase{1, "Faith without  works is dead", nullptr, false},
                    GuessCase{1, "Faith without work is dead", nullptr, false}, GuessCase{1, "", nullptr, false},
                    GuessCase{40, "thou shalt not covet thy neighbor's house", nullptr, true},
                    GuessCase{40, "Thou shalt not covet thy neighbors house", nullptr, false},
                    GuessCase{5, "thou art peter and upon this rock i will build", "MY CHURCH", true},
                    GuessCase{5, "Thou art Peter and upon this rock I will build", "my churches", false},
                    GuessCase{5, "Thou art Peter", "my church", false},
                    GuessCase{5, "my church", "Thou art Peter and upon this rock I will build", false}));

TEST_F(Puzzle, AWinShowsTheVersePlaysTheTuneAndAnyKeyGoesOn) {
  start(5, 1);
  h.terminal.type("B\r").type("thou art peter and upon this rock i will build\r").type("my church\r");
  h.terminal.press(Key::of(KeyCode::Right));
  finish();
  const auto& win = frameShowing(22, "CONGRATULATIONS!");
  EXPECT_EQ(win.screen.rowText(13).substr(12, 46), "Thou art Peter and upon this rock I will build");
  EXPECT_EQ(win.screen.rowText(14).substr(12, 10), "my church ");
  EXPECT_EQ(win.screen.rowText(16).substr(12, 14), "Matthew 16:18 ");
  EXPECT_EQ(cells(win.screen, 18, 4, 8), "LINE 1: ");
  EXPECT_EQ(cells(win.screen, 19, 4, 8), "LINE 2: ");
  // The win tune: 20 notes from D at 1175 Hz; playMusic returns at 10.9375 s.
  ASSERT_GE(h.audio.scheduled.size(), 80u);
  const std::vector<RecordingOutput::Scheduled> tune(h.audio.scheduled.end() - 40, h.audio.scheduled.end());
  EXPECT_EQ(tune[0].element, (SoundElement{1175, 175}));
  EXPECT_EQ(tune[1].element, (SoundElement{0, 25}));
  EXPECT_EQ(tune[2].element, (SoundElement{1175, 350}));
  const auto& prompt = frameShowing(22, "WOULD YOU LIKE TO PLAY AGAIN? ");
  const double held = std::chrono::duration<double>(prompt.at - tune[0].start).count();
  EXPECT_NEAR(held, 10.9375, 0.0011);
  EXPECT_GE(held, 10.9375 - 0.001);
  // The erase runs: the guess rows and the message are blank; the verse stays.
  EXPECT_EQ(cells(prompt.screen, 18, 1, 68), std::string(68, ' '));
  EXPECT_EQ(cells(prompt.screen, 19, 4, 64), std::string(64, ' '));
  EXPECT_EQ(cells(prompt.screen, 22, 7, 16), std::string(16, ' '));
  EXPECT_EQ(prompt.screen.rowText(16).substr(12, 13), "Matthew 16:18");
}

TEST_F(Puzzle, KeysTypedDuringTheWinTuneEndTheWaitAsTheTuneReturns) {
  start(1, 1);
  h.terminal.type("B\r").type("faith without works is dead\r").pressAfter(2s, Key::character('k'));
  finish();
  const auto& prompt = frameShowing(22, "WOULD YOU LIKE TO PLAY AGAIN? ");
  const auto& win = frameShowing(22, "CONGRATULATIONS!");
  EXPECT_NEAR(std::chrono::duration<double>(prompt.at - win.at).count(), 10.9375, 0.0011);
}

TEST_F(Puzzle, AWrongGuessSoundsWhileItsMessageIsShown) {
  start(1, 1);
  h.terminal.type("B\r").type("no\r").type("k").type(" ");
  finish();
  const auto& wrong = frameShowing(22, "SORRY, WRONG ANSWER. ");
  EXPECT_EQ(cells(wrong.screen, 6, 67, 3), " 1 ");
  EXPECT_EQ(cells(wrong.screen, 22, 36, 27), kSpaceBar);
  const auto tones = h.audio.tones();
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones.back().element, (SoundElement{100, 220}));
  EXPECT_LT(wrong.at, tones.back().start + 220 * kMusicUnit);
}

struct LossCase {
  int level;
  const char* how;  // "miss", "vowel" or "guess"
};

class Loss : public Puzzle, public testing::WithParamInterface<LossCase> {};

TEST_P(Loss, ReachingTheLimitShowsTheLostPuzzle) {
  const LossCase& c = GetParam();
  const int limit = c.level == 1 ? 7 : c.level == 2 ? 5 : 3;
  const std::string how = c.how;
  start(33, c.level);  // "Thou shalt not kill": no E
  // "u" is held and costs 1; "z" misses and costs 1.
  for (int i = 0; i < limit - 1; ++i) {
    letter(how == "vowel" ? "u" : "z");
    h.terminal.pressAfter(1s, Key::character(' '));
  }
  if (how == "miss") letter("z");
  if (how == "vowel") letter("u");
  if (how == "guess") h.terminal.type("B\r").type("Thou shalt not steal\r");
  h.terminal.type(" ").type("n\r");
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(h.game.state().demerits, limit);

  const auto& lost = frameShowing(22, "THAT WAS YOUR LAST CHANCE. BETTER LUCK NEXT TIME.");
  EXPECT_EQ(cells(lost.screen, 13, 13, 19), "Thou shalt not kill");
  EXPECT_EQ(lost.screen.rowText(14), std::string(80, ' '));
  EXPECT_EQ(cells(lost.screen, 16, 13, 12), "Exodus 20:13");
  EXPECT_EQ(cells(lost.screen, 23, 13, 27), kSpaceBar);
  EXPECT_EQ(cells(lost.screen, 6, 67, 3), " " + std::to_string(limit) + " ");
  if (how == "miss") {
    EXPECT_EQ(cells(lost.screen, 20, 28, 24), "OOPS, THERE ARE NO Z'S. ");
  }
  if (how == "vowel") {
    // Lost on the charge: nothing uncovered, no message of the turn.
    EXPECT_EQ(cells(lost.screen, 20, 28, 24), std::string(24, ' '));
    EXPECT_EQ(cells(lost.screen, 22, 28, 27).find("PRESS"), std::string::npos);
  }
  if (how == "guess") {
    EXPECT_EQ(cells(lost.screen, 18, 1, 33), "ENTER GUESS: Thou shalt not steal");
    EXPECT_EQ(h.terminal.firstFrameShowing(22, "SORRY, WRONG ANSWER.   PRESS"), nullptr);
  }
  // The lost puzzle's sounds: the pause (silent after a vowel loss), 75 Hz, then 39 Hz.
  const auto tones = h.audio.tones();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[tones.size() - 2].element, (SoundElement{75, 220}));
  EXPECT_EQ(tones.back().element, (SoundElement{39, 330}));
  EXPECT_EQ(tones.back().start, tones[tones.size() - 2].start + 220 * kMusicUnit);
  EXPECT_GE(lost.at, tones.back().start - kPlayerStep);
  EXPECT_LT(lost.at, tones.back().start + 1ms);
}

INSTANTIATE_TEST_SUITE_P(Cases, Loss,
                         testing::Values(LossCase{1, "miss"}, LossCase{2, "miss"}, LossCase{3, "miss"},
                                         LossCase{1, "vowel"}, LossCase{2, "vowel"}, LossCase{3, "vowel"},
                                         LossCase{1, "guess"}, LossCase{2, "guess"}, LossCase{3, "guess"}));

TEST_F(Puzzle, AVowelNotHeldCanLoseOnTheMissAfterItsCharge) {
  start(33, 3);
  letter("z");
  h.terminal.type(" ");
  letter("e");  // the charge brings the count to 2, the miss to 3
  h.terminal.type(" ").type("n\r");
  h.run();
  const auto& lost = frameShowing(22, "THAT WAS YOUR LAST CHANCE.");
  EXPECT_EQ(cells(lost.screen, 20, 28, 24), "OOPS, THERE ARE NO E'S. ");
  EXPECT_EQ(h.game.state().demerits, 3);
}

TEST_F(Puzzle, TheLostPuzzleSoundsInOrderAfterAMiss) {
  start(33, 3);
  missTwiceAndLetTheTonesEnd();
  letter("z");
  h.terminal.type(" ").type("n\r");
  h.run();
  const auto tones = h.audio.tones();
  ASSERT_GE(tones.size(), 3u);
  const auto& miss = tones[tones.size() - 3];
  const auto& low = tones[tones.size() - 2];
  EXPECT_EQ(miss.element, (SoundElement{100, 220}));
  // The miss tone sounds through the pause; 75 Hz follows the full pause of 18 ticks.
  const Duration pause = 18 * kTick;
  EXPECT_GE(low.start, miss.start + pause - 1ms);
  EXPECT_LE(low.start, miss.start + pause + 1ms);
}

TEST_F(Puzzle, AKeyDuringThePauseEndsItAndASpaceAlsoEndsTheLastWait) {
  start(33, 3);
  missTwiceAndLetTheTonesEnd();
  letter("z");
  h.terminal.pressAfter(300ms, Key::character(' ')).type("n\r");
  h.run();
  const auto tones = h.audio.tones();
  const auto& miss = tones[tones.size() - 3];
  const auto& low = tones[tones.size() - 2];
  // The pause ended at 0.3 s; 75 Hz waited for the miss tone to end.
  EXPECT_EQ(low.start, miss.start + 220 * kMusicUnit);
  // The space stayed buffered and ended the last wait: the messages are erased, the verse stays.
  const auto& prompt = frameShowing(22, "WOULD YOU LIKE TO PLAY AGAIN? ");
  EXPECT_EQ(cells(prompt.screen, 23, 13, 29), std::string(29, ' '));
  EXPECT_EQ(cells(prompt.screen, 13, 13, 19), "Thou shalt not kill");
}

TEST_F(Puzzle, KeysTypedBeforeThePauseDoNotShortenIt) {
  start(33, 3);
  missTwiceAndLetTheTonesEnd();
  h.terminal.type("A\r").type("z").typeAfter(0ns, "ab\r").type(" ").type("n\r");
  h.run();
  const auto tones = h.audio.tones();
  const auto& miss = tones[tones.size() - 3];
  const auto& low = tones[tones.size() - 2];
  EXPECT_GE(low.start, miss.start + 18 * kTick - 1ms);
}

struct LevelCase {
  const char* answers;  // refused answers, each ended by Enter
  int refusals;
};

class LevelScreen : public Puzzle, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelScreen, RefusesAnythingButOneTwoOrThree) {
  h.terminal.type(GetParam().answers).type("3\r");
  finish();
  EXPECT_EQ(static_cast<int>(h.terminal.bells.size()), GetParam().refusals);
  EXPECT_EQ(h.game.state().level, 3);
  EXPECT_EQ(h.game.state().demeritLimit, 3);
  const auto& retry = frameShowing(16, "INVALID ANSWER, TRY AGAIN: ");
  EXPECT_EQ(cells(retry.screen, 16, 22, 27), "INVALID ANSWER, TRY AGAIN: ");
  EXPECT_EQ(retry.screen.cursorColumn(), 49);
  EXPECT_EQ(cells(retry.screen, 12, 22, 39), "1. NOVICE     2. ADVANCED     3. EXPERT");
  EXPECT_EQ(cells(retry.screen, 14, 26, 26), "SELECT LEVEL (1, 2 OR 3): ");
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelScreen,
                         testing::Values(LevelCase{"0\r", 1}, LevelCase{"4\r", 1}, LevelCase{"-1\r", 1},
                                         LevelCase{"2.5\r", 1}, LevelCase{"\r", 1}, LevelCase{"0\r4\r-1\r10\r", 4}));

TEST_F(Puzzle, LevelAnswersThatAreOneCountAsOne) {
  h.terminal.type("1.00000001\r");
  finish();
  EXPECT_EQ(h.game.state().demeritLimit, 7);
  EXPECT_TRUE(h.terminal.bells.empty());
}

TEST_F(Puzzle, AWordAtTheLevelPromptIsRedoneFromStart) {
  h.terminal.type("two\r").type("2\r");
  finish();
  const auto& redo = frameShowing(16, "Redo from start");
  EXPECT_EQ(redo.screen.rowText(16).substr(0, 16), "Redo from start ");
  EXPECT_EQ(redo.screen.rowText(17).substr(0, 26), "SELECT LEVEL (1, 2 OR 3): ");
  EXPECT_EQ(h.game.state().demeritLimit, 5);
  EXPECT_TRUE(h.terminal.bells.empty());
}

TEST_F(Puzzle, F1AtTheSpaceBarWaitQuitsAtOnce) {
  start(1, 1);
  letter("z");
  h.terminal.press(Key::of(KeyCode::F1)).type(" ");
  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(h.terminal.keysLeft(), 1u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.row(row), "") << "row " << row;
}

}  // namespace
}  // namespace hv::test
