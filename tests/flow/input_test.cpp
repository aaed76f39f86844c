// Flow tests of the prompted inputs: what is shown while an answer is typed,
// where "Redo from start" and "Overflow" land, and the keys that end an input.
#include <gtest/gtest.h>

#include <csignal>

#include "support/game_harness.h"

namespace hv::test {
namespace {

using namespace std::chrono_literals;

// Each test queues its keys in the fake terminal before the call that reads them, then checks the
// returned value and the rows left on the screen.
class Prompted : public testing::Test, protected ConsoleRig {
 protected:
  std::string row(int r) const {
    std::string text = console.screen().rowText(r);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the row reads as "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Runs an input and returns its result, or how it ended the program.
  template <typename Read>
  auto attempt(Read read) -> std::optional<decltype(read())> {
    // A program end arrives as a thrown ProgramEnd. It is kept in `end` and turned into nullopt,
    // so a test can assert that the call did not return and then look at the status and message.
    try {
      return read();
    } catch (const ProgramEnd& caught) {
      end = caught;
      return std::nullopt;
    }
  }
  std::string line(int r, int c, std::string_view prompt) {
    console.moveCursor(r, c);
    return input.inputLine(prompt);
  }

  // Meaningful only after attempt() has returned nullopt; until then it holds its default values.
  ProgramEnd end;
};

struct LineCase {
  const char* typed;
  const char* value;
};

class LineValues : public Prompted, public testing::WithParamInterface<LineCase> {};

TEST_P(LineValues, ComeBackTrimmedOrQuoted) {
  terminal.type(std::string(GetParam().typed) + "\r");
  EXPECT_EQ(line(10, 1, "? "), GetParam().value);
  EXPECT_EQ(console.screen().cursorRow(), 11);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
}

// Blanks around an answer go, but those inside quotes stay. Quotes also let a comma through, and
// the closing quote may be left out.
INSTANTIATE_TEST_SUITE_P(Cases, LineValues,
                         testing::Values(LineCase{"  a b  ", "a b"}, LineCase{"   ", ""}, LineCase{"", ""},
                                         LineCase{"\"x, y\"", "x, y"}, LineCase{"  \"open, quote", "open, quote"},
                                         LineCase{"\"  q  \"   ", "  q  "}, LineCase{"MiXeD", "MiXeD"}));

// An unquoted comma is refused. The first prompt starts at column 5, but the repeated one starts
// at column 1, three rows further down.
TEST_F(Prompted, ARefusedAnswerIsRedoneOnTheRowsBelow) {
  terminal.type("x, y\r").type("x y\r");
  EXPECT_EQ(line(10, 5, "NAME: "), "x y");
  EXPECT_EQ(row(10), "    NAME: x, y");
  EXPECT_EQ(row(11), "");
  EXPECT_EQ(row(12), "Redo from start");
  EXPECT_EQ(row(13), "NAME: x y");
  EXPECT_EQ(console.screen().cursorRow(), 14);
}

// Text after a closing quote is refused too. Two scrolls move everything up two rows: DEMERIT from
// row 4 to 2, the refused answer from 22 to 20.
TEST_F(Prompted, ARedoOnRow22ScrollsTheScreen) {
  console.moveCursor(4, 65);
  console.printText("DEMERIT", true);
  terminal.type("\"a\" b\r").type("ok\r");
  EXPECT_EQ(line(22, 1, "P: "), "ok");
  // "Redo from start" landed on row 24 and scrolled; the good answer's line end scrolled again.
  EXPECT_EQ(row(2), std::string(64, ' ') + "DEMERIT");
  EXPECT_EQ(row(20), "P: \"a\" b");
  EXPECT_EQ(row(21), "");
  EXPECT_EQ(row(22), "Redo from start");
  EXPECT_EQ(row(23), "P: ok");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(console.screen().cursorRow(), 24);
}

// Trailing letters, words and a value beyond the float range (about 3.4e38) are each refused, and
// each costs three rows: 5, 8, 11, 14. The last answer shows that outer blanks, a plus sign and an
// exponent are accepted: 1.5 x 10 = 15.
TEST_F(Prompted, NumbersAndTheirRefusals) {
  terminal.type("2x\r").type("two\r").type("1e39\r").type(" +1.5E1 \r");
  console.moveCursor(5, 1);
  const auto value = attempt([&] { return input.inputNumber("N? "); });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 15.0f);
  EXPECT_EQ(row(5), "N? 2x");
  EXPECT_EQ(row(7), "Redo from start");
  EXPECT_EQ(row(8), "N? two");
  EXPECT_EQ(row(10), "Redo from start");
  EXPECT_EQ(row(11), "N? 1e39");
  // "Overflow" takes the row that a plain redo passes over.
  EXPECT_EQ(row(12), "Overflow");
  EXPECT_EQ(row(13), "Redo from start");
  // The two blanks after the question mark are the prompt's own and the typed one. The blank typed
  // at the end is cut by row().
  EXPECT_EQ(row(14), "N?  +1.5E1");
}

TEST_F(Prompted, EnterAloneIsZero) {
  terminal.type("\r");
  console.moveCursor(5, 1);
  EXPECT_EQ(input.inputNumber("N? "), 0.0f);
}

// Two Lefts put the cursor on "e"; inserting XY gives abcdXYef, Backspace abcdXef, then Home and
// Delete bcdXef. Enter takes the whole line although the cursor stands at its start.
TEST_F(Prompted, TheAnswerIsShownAsItIsEditedAndTheCursorFollows) {
  terminal.type("abcdef").press(Key::of(KeyCode::Left)).press(Key::of(KeyCode::Left));
  terminal.press(Key::of(KeyCode::Insert)).type("XY").press(Key::of(KeyCode::Backspace));
  terminal.press(Key::of(KeyCode::Home)).press(Key::of(KeyCode::Delete)).type("\r");
  EXPECT_EQ(line(8, 10, "> "), "bcdXef");
  const auto& frames = terminal.frames;
  // While typing in insert mode the cursor has its insert shape.
  bool sawInsert = false;
  for (const auto& frame : frames) sawInsert |= frame.screen.insertCursor();
  EXPECT_TRUE(sawInsert);
  EXPECT_EQ(row(8), std::string(9, ' ') + "> bcdXef");
  const auto& typing = frames.at(6);  // after "abcdef"
  EXPECT_EQ(typing.screen.cursorRow(), 8);
  // The prompt starts at column 10 and the answer at 12, so after six characters the cursor is at
  // 18.
  EXPECT_EQ(typing.screen.cursorColumn(), 18);
  EXPECT_TRUE(typing.screen.cursorVisible());
  EXPECT_FALSE(console.screen().cursorVisible());
}

// The answer starts at column 72, which splits its 100 characters into 9 + 80 + 11. One scroll
// comes from the wrap past row 24 and one from Enter, so row 23 ends up as row 21.
TEST_F(Prompted, ALongAnswerWrapsAndScrollsAtTheBottom) {
  const std::string answer(100, 'w');
  terminal.type(answer + "\r");
  console.moveCursor(1, 1);
  console.printText("TOP", true);
  EXPECT_EQ(line(23, 70, "> "), answer);
  // 9 characters on row 23, 80 on row 24; the rest scrolled rows 1 to 24 and went on row 24.
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(21), std::string(69, ' ') + "> " + std::string(9, 'w'));
  EXPECT_EQ(row(22), std::string(80, 'w'));
  EXPECT_EQ(row(23), std::string(11, 'w'));
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(console.screen().cursorRow(), 24);
}

// The 256th character is dropped with one bell, and Enter still ends the input.
TEST_F(Prompted, Answers255CharactersLongRingTheBellAtTheNext) {
  terminal.type(std::string(256, 'k') + "\r");
  const std::string value = line(2, 1, "");
  EXPECT_EQ(value, std::string(255, 'k'));
  EXPECT_EQ(terminal.bells.size(), 1u);
}

TEST_F(Prompted, TheEditorBellWaitsForTheSoundToEnd) {
  sound.playTone(440, 10);
  terminal.press(Key::of(KeyCode::Up)).type("\r");
  line(2, 1, "? ");
  ASSERT_EQ(terminal.bells.size(), 1u);
  // The bell for the Up key is held back until the tone is over: 10 ticks at 22 music units each
  // are 220 units.
  EXPECT_EQ(terminal.bells[0], Time{} + 220 * kMusicUnit);
}

TEST_F(Prompted, TabWritesBlanksToTheNextMultipleOfEight) {
  terminal.type("ab").press(Key::of(KeyCode::Tab)).type("c\r");
  // Stops are counted from the start of the answer, not from the screen's left edge: "ab" is
  // followed by six blanks, and "c" becomes the ninth character.
  EXPECT_EQ(line(2, 1, "? "), "ab      c");
}

// The input only records F1. The handler runs when checkTraps() is called, so the answer is
// finished first.
TEST_F(Prompted, F1IsRecordedButNeverTypedAndTheInputFinishes) {
  terminal.type("ye").press(Key::of(KeyCode::F1)).type("s\r");
  console.enableKeyTrap();
  bool quit = false;
  console.setKeyTrapHandler([&] { quit = true; });
  EXPECT_EQ(line(2, 1, "? "), "yes");
  EXPECT_FALSE(quit);
  EXPECT_TRUE(console.f1Pending());
  console.checkTraps();
  EXPECT_TRUE(quit);
}

TEST_F(Prompted, F1WaitsForAnAnswerThatPassesTheRules) {
  terminal.press(Key::of(KeyCode::F1)).type("a,b\r").type("c\r");
  console.enableKeyTrap();
  int quits = 0;
  console.setKeyTrapHandler([&] { ++quits; });
  EXPECT_EQ(line(2, 1, "? "), "c");
  EXPECT_EQ(quits, 0);
}

TEST_F(Prompted, CtrlCInTheEditorBreaksAtOnce) {
  // The 'z' a second later answers the "Hit any key" message.
  terminal.type("abc").press(Key::of(KeyCode::Break)).pressAfter(1s, Key::character('z'));
  EXPECT_FALSE(attempt([&] { return line(2, 1, "? "); }));
  // 130 is 128 + 2, the usual status of a program ended by SIGINT.
  EXPECT_EQ(end.status, 130);
  EXPECT_EQ(row(2), "? abc*Break*");
  EXPECT_EQ(row(3), "Hit any key to return to system");
}

TEST_F(Prompted, ATerminationSignalDuringAnInputEndsIt) {
  // No Enter is scripted, so only the signal can end this input.
  terminal.type("abc").raiseAfter(2s, SIGTERM);
  EXPECT_FALSE(attempt([&] { return line(2, 1, "? "); }));
  EXPECT_EQ(end.status, 128 + SIGTERM);
}

class ConsoleFlow : public Prompted {};

TEST_F(ConsoleFlow, ACursorOutsideTheScreenIsAFatalError) {
  terminal.pressAfter(1s, Key::character('k'));
  console.moveCursor(20, 10);
  EXPECT_FALSE(attempt([&] {
    console.moveCursor(26, 1);
    // The value is never looked at; it gives the lambda a result type that std::optional can hold.
    return 0;
  }));
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.message, "Illegal function call in moveCursor");
  EXPECT_EQ(row(21), "Illegal function call in moveCursor");
  EXPECT_EQ(row(23), "Hit any key to return to system");
}

TEST_F(ConsoleFlow, PollKeyGivesCharactersOrAZeroByteAndACode) {
  EXPECT_EQ(console.pollKey(), "");
  terminal.type(" ").press(Key::of(KeyCode::Left)).press(Key::of(KeyCode::Enter)).press(Key::character(130));
  console.awaitKey();
  EXPECT_EQ(console.pollKey(), " ");
  console.awaitKey();
  // The length is given because a plain C string would end at the zero byte.
  EXPECT_EQ(console.pollKey(), std::string("\0K", 2));
  console.awaitKey();
  EXPECT_EQ(console.pollKey(), "\r");
  console.awaitKey();
  EXPECT_EQ(console.pollKey(), "\x82");
  EXPECT_EQ(console.pollKey(), "");
}

TEST_F(ConsoleFlow, ThePauseEndsAtAKeyWhichStaysForTheNextRead) {
  terminal.pressAfter(300ms, Key::character('q'));
  sound.pauseSeconds(1);
  EXPECT_EQ(terminal.now(), Time{} + 300ms);
  EXPECT_EQ(console.pollKey(), "q");
}

TEST_F(ConsoleFlow, ThePauseLasts18TicksWithoutAKey) {
  // The keys of "early" are there from time zero, so they must not cut the pause short, and they
  // remain readable after it.
  terminal.typeAfter(0ns, "early").pressAfter(5s, Key::character('q'));
  sound.pauseSeconds(1);
  // 18 ticks of the PC timer, 65536 / 1193182 s each.
  EXPECT_NEAR(std::chrono::duration<double>(terminal.now().time_since_epoch()).count(), 18 * 65536.0 / 1193182.0, 1e-6);
  EXPECT_EQ(console.pollKey(), "e");
}

// Keys typed before the pause, still in the terminal when it starts, do not
// end it: the pause reads them first. (Each read of the terminal takes a
// moment here, so they would otherwise arrive after the pause began.)
TEST_F(ConsoleFlow, KeysWaitingInTheTerminalWhenThePauseStartsDoNotEndIt) {
  terminal.readLatency = 1ms;
  terminal.typeAfter(0ns, "ab").pressAfter(5s, Key::character('q'));
  const Time start = terminal.now();
  sound.pauseSeconds(1);
  // A lower bound, because the slow reads themselves move the clock on.
  EXPECT_GE(terminal.now() - start, 18 * kTick);
  EXPECT_EQ(console.pollKey(), "a");
}

TEST_F(ConsoleFlow, F1EndsThePauseAtOnce) {
  console.enableKeyTrap();
  terminal.pressAfter(200ms, Key::of(KeyCode::F1));
  sound.pauseSeconds(1);
  EXPECT_EQ(terminal.now(), Time{} + 200ms);
  EXPECT_TRUE(console.f1Pending());
}

TEST_F(ConsoleFlow, F1DuringAToneWaitIsActedOnAfterIt) {
  console.enableKeyTrap();
  int quits = 0;
  console.setKeyTrapHandler([&] { ++quits; });
  terminal.pressAfter(100ms, Key::of(KeyCode::F1));
  sound.playTone(500, 10);
  sound.playTone(600, 10);  // waits for the first tone's last step
  EXPECT_EQ(quits, 0);
  EXPECT_GE(terminal.now(), Time{} + 220 * kMusicUnit - kPlayerStep);
  console.checkTraps();
  EXPECT_EQ(quits, 1);
}

TEST_F(ConsoleFlow, TheBellWaitsForATuneAndItsLastSilence) {
  sound.playMusic("O4C4D2");
  // playMusic returns while the first note still sounds; ringBell is what waits, for 500 ms of C4
  // and 1000 ms of D2.
  EXPECT_LT(terminal.now(), Time{} + 500ms);
  sound.ringBell();
  ASSERT_EQ(terminal.bells.size(), 1u);
  EXPECT_EQ(terminal.bells[0], Time{} + 1500ms);
}

// A null tune selects playTone with the frequency and ticks; otherwise these two are not read.
struct IllegalSound {
  const char* what;
  double frequency;
  double ticks;
  const char* tune;
};

class IllegalSounds : public Prompted, public testing::WithParamInterface<IllegalSound> {};

TEST_P(IllegalSounds, StopTheProgram) {
  terminal.pressAfter(1s, Key::character('k'));
  const IllegalSound& c = GetParam();
  EXPECT_FALSE(attempt([&] {
    if (c.tune != nullptr) {
      sound.playMusic(c.tune);
    } else {
      sound.playTone(c.frequency, c.ticks);
    }
    return 0;
  })) << c.what;
  EXPECT_EQ(end.status, 1);
  // rfind from position 0 tests for a prefix, which fits both playTone and playMusic.
  EXPECT_EQ(end.message.rfind("Illegal function call in play", 0), 0u) << end.message;
  // Nothing may be scheduled even for "C4X", where a legal note comes before the bad letter.
  EXPECT_TRUE(audio.scheduled.empty());
}

// The edges of the legal ranges sound.
TEST_F(ConsoleFlow, TheLowestAndHighestFrequenciesAndTheLongestToneAreLegal) {
  sound.playTone(37, 1);
  sound.playTone(32767, 1);
  sound.playTone(440, 65535);
  const auto tones = audio.tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].element, (SoundElement{37, 22}));
  EXPECT_EQ(tones[1].element, (SoundElement{32767, 22}));
  // One tick gives 22 units, but the longest tone is expected as 65535 units, not 65535 x 22.
  EXPECT_EQ(tones[2].element, (SoundElement{440, 65535}));
}

// The tone cases lie just outside the legal ranges of 37 to 32767 Hz and up to 65535 ticks.
INSTANTIATE_TEST_SUITE_P(
    Cases, IllegalSounds,
    testing::Values(IllegalSound{"36 Hz", 36, 1, nullptr}, IllegalSound{"32768 Hz", 32768, 1, nullptr},
                    IllegalSound{"negative length", 440, -1, nullptr}, IllegalSound{"65536 ticks", 440, 65536, nullptr},
                    IllegalSound{"O7", 0, 0, "O7C"}, IllegalSound{"B+", 0, 0, "B+"},
                    IllegalSound{"length 65", 0, 0, "C65"}, IllegalSound{"not notation", 0, 0, "C4X"}));

}  // namespace
}  // namespace hv::test
