// End-to-end tests of the program's foundation: the title from HMX.TXT, the
// fatal-error reports, the F1 key on several terminal types, the break key,
// ending signals, a terminal too small for 80x24, and that every way out
// leaves the terminal as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "expectations.h"
#include "pty_session.h"

namespace hv::e2e {
namespace {

// Waits for the level screen that follows the title and the intro tune.
void expectLevelScreen(PtySession& session) {
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  EXPECT_TRUE(session.waitForTextAt(12, 22, kLevelMenu)) << session.screenText();
}

class EndToEnd : public ::testing::Test {
 protected:
  // Starts the program in the test's folder on a terminal of the given type and size.
  PtySession& start(const std::string& term = "xterm-256color", int rows = 25, int columns = 80) {
    session_.emplace(SessionOptions{dir_.path(), term, rows, columns});
    return *session_;
  }
  void writeTitle(int lineCount) { dir_.writeFile("HMX.TXT", titleFile(lineCount)); }

  TempDir dir_;
  std::optional<PtySession> session_;
};

class EachTerminalType : public EndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(EachTerminalType, ShowsTwentyTwoTitleLinesThenTheLevelScreenAndF1QuitsCleanly) {
  writeTitle(30);
  PtySession& session = start(GetParam());
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(session.rowText(row).substr(0, titleLine(row).size()), titleLine(row)) << "row " << row;
  }
  EXPECT_EQ(session.screenText().find(titleLine(23)), std::string::npos);

  expectLevelScreen(session);
  // The answer is typed just after the prompt, with the cursor shown.
  EXPECT_TRUE(session.waitForCursor(14, kLevelAnswerColumn))
      << "cursor at " << session.cursor().first << "," << session.cursor().second;
  // F1 at a prompt takes effect once the answer is complete.
  expectQuitWithF1(session);
  expectTerminalRestored(session);
}

TEST_P(EachTerminalType, EditingKeysReachTheLineEditorDecoded) {
  writeTitle(22);
  PtySession& session = start(GetParam());
  expectLevelScreen(session);
  session.send("one two");
  session.sendKey(VTERM_KEY_LEFT, VTERM_MOD_CTRL);  // to "two"
  session.sendKey(VTERM_KEY_INS);
  session.send("X");           // "one Xtwo"
  session.sendFunctionKey(2);  // ignored
  session.sendKey(VTERM_KEY_HOME);
  session.sendKey(VTERM_KEY_DEL);  // "ne Xtwo"
  session.sendKey(VTERM_KEY_END);
  session.sendKey(VTERM_KEY_BACKSPACE);  // "ne Xtw"
  session.sendKey(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  session.sendKey(VTERM_KEY_END, VTERM_MOD_CTRL);  // "ne "
  session.send("Q");                               // "ne Q"
  session.sendKey(VTERM_KEY_HOME);
  session.sendKey(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);  // to "Q"
  session.send("Z");                                 // "ne Z"
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "ne Z    ")) << session.rowText(14);
  EXPECT_TRUE(session.waitForCursor(14, kLevelAnswerColumn + 4))
      << "cursor at " << session.cursor().first << "," << session.cursor().second;
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EachTerminalType, ::testing::Values("xterm-256color", "tmux-256color", "screen"),
                         [](const auto& test) {
                           std::string name = test.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST_F(EndToEnd, F1WithModifiersDuringTheIntroTuneQuitsWhenTheTuneEnds) {
  writeTitle(22);
  PtySession& session = start();
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  session.sendFunctionKey(1, VTERM_MOD_SHIFT);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  expectTerminalRestored(session);
}

TEST_F(EndToEnd, ControlAndHighBytesOfTheTitleShowAsGlyphsNeverAsCommands) {
  std::vector<std::string> lines = titleLines(1, 22);
  // Escape, a bell and the one-byte CSI would be commands if they reached the terminal.
  lines[0] = "GLYPHS \x1b[2J\x07\x9b\x01\xdb\x1a END";
  dir_.writeFile("HMX.TXT", crlfLines(lines));
  PtySession& session = start();
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  EXPECT_EQ(session.rowText(1).substr(0, std::string("GLYPHS ←[2J•¢☺█→ END").size()), "GLYPHS ←[2J•¢☺█→ END");
  EXPECT_EQ(session.rowText(2).substr(0, titleLine(2).size()), titleLine(2));
}

TEST_F(EndToEnd, MissingTitleFileIsReportedAndEndsWithStatusOne) {
  PtySession& session = start();
  ASSERT_TRUE(session.waitForText(kHitAnyKey)) << session.screenText();
  EXPECT_NE(session.screenText().find("File not found"), std::string::npos) << session.screenText();
  const auto status = pressKeyUntilExit(session, "x");
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(session.standardError().find("hiddenverse: HMX.TXT: File not found"), std::string::npos)
      << session.standardError();
  expectTerminalRestored(session);
}

TEST_F(EndToEnd, ShortTitleFileShowsItsLinesThenInputPastEndOfFile) {
  writeTitle(21);
  PtySession& session = start();
  ASSERT_TRUE(session.waitForText(kHitAnyKey)) << session.screenText();
  // The report's line ends scroll the 21 lines up by one: lines 2 to 21 stay.
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(session.rowText(row).substr(0, titleLine(row + 1).size()), titleLine(row + 1)) << "row " << row;
  }
  EXPECT_EQ(session.rowText(22).find("Input past end of file"), 0u) << session.screenText();
  EXPECT_EQ(session.rowText(24).find(kHitAnyKey), 0u) << session.screenText();
  const auto status = pressKeyUntilExit(session, " ");
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(session.standardError().find("Input past end of file"), std::string::npos) << session.standardError();
  expectTerminalRestored(session);
}

TEST_F(EndToEnd, CtrlCAtTheLevelPromptBreaksWithStatus130) {
  writeTitle(22);
  PtySession& session = start();
  expectLevelScreen(session);
  session.send("\003");
  ASSERT_TRUE(session.waitForText("*Break*")) << session.screenText();
  ASSERT_TRUE(session.waitForText(kHitAnyKey)) << session.screenText();
  const auto status = pressKeyUntilExit(session, "x");
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 130);
  EXPECT_NE(session.standardError().find("hiddenverse: break"), std::string::npos) << session.standardError();
  expectTerminalRestored(session);
}

// An ending signal restores the terminal and ends with 128 plus the signal.
class EndingSignal : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, AtTheLevelPromptRestoresTheTerminal) {
  writeTitle(22);
  PtySession& session = start();
  expectLevelScreen(session);
  session.signal(GetParam());
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, 128 + GetParam());
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// A terminal that goes away ends the program as a hang-up, whether the
// kernel says so with SIGHUP (its controlling terminal) or only the input does.
class HangUp : public EndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(HangUp, AtTheLevelPromptEndsTheProgram) {
  writeTitle(22);
  SessionOptions options{dir_.path()};
  options.controllingTerminal = GetParam();
  session_.emplace(options);
  PtySession& session = *session_;
  expectLevelScreen(session);
  session.hangUp();
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << "still running after the hang-up";
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, 128 + SIGHUP);
}

INSTANTIATE_TEST_SUITE_P(Terminals, HangUp, ::testing::Bool(), [](const auto& test) {
  return std::string(test.param ? "ControllingTerminal" : "InputOnly");
});

// Signals that whoever started the game set to be ignored (nohup, a shell's
// trap) stay ignored, while a real hang-up of the terminal still ends the game.
TEST_F(EndToEnd, SignalsIgnoredByTheStarterStayIgnoredAndAHangUpStillEnds) {
  writeTitle(22);
  SessionOptions options{dir_.path()};
  options.commandPrefix = {"sh", "-c", "trap '' HUP INT; exec \"$0\" \"$@\""};
  session_.emplace(options);
  PtySession& session = *session_;
  expectLevelScreen(session);
  session.signal(SIGHUP);
  session.signal(SIGINT);
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  session.hangUp();
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << "still running after the hang-up";
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, 128 + SIGHUP);
  EXPECT_EQ(session.standardError(), "hiddenverse: terminal hung up\n");
}

TEST_F(EndToEnd, SignalDuringTheIntroTuneEndsAtOnce) {
  writeTitle(22);
  PtySession& session = start();
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  session.signal(SIGTERM);
  // Well before the tune's ten seconds are over.
  const auto status = session.waitForExit(std::chrono::seconds(5));
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_EQ(status->code, 128 + SIGTERM);
  expectTerminalRestored(session);
}

// Too short, or too narrow alone: the notice stays until the terminal is enlarged.
class TooSmallTerminal : public EndToEnd, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(TooSmallTerminal, ShowsANoticeUntilEnlarged) {
  writeTitle(22);
  const auto [rows, columns] = GetParam();
  PtySession& session = start("xterm-256color", rows, columns);
  ASSERT_TRUE(session.waitForText("80x24")) << session.screenText();
  EXPECT_NE(session.screenText().find(std::to_string(columns) + "x" + std::to_string(rows)), std::string::npos)
      << session.screenText();
  session.resize(24, 80);
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  EXPECT_EQ(session.rowText(1).substr(0, titleLine(1).size()), titleLine(1));
  session.signal(SIGTERM);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmallTerminal, ::testing::Values(std::pair{23, 80}, std::pair{24, 60}),
                         [](const auto& test) {
                           return std::to_string(test.param.second) + "x" + std::to_string(test.param.first);
                         });

TEST_F(EndToEnd, KeysTypedWhileTheTerminalIsTooSmallAreDroppedButF1IsKept) {
  writeTitle(22);
  PtySession& session = start("xterm-256color");
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.resize(23, 80);
  ASSERT_TRUE(session.waitForText("80x24")) << session.screenText();
  session.send("2");
  session.sendFunctionKey(1);
  session.resize(24, 80);
  // The level screen comes back whole, without the key typed meanwhile.
  ASSERT_TRUE(session.waitForTextAt(12, 22, kLevelMenu)) << session.screenText();
  session.send("1");
  EXPECT_TRUE(session.waitForTextAt(14, 26, std::string(kLevelPrompt) + "1 ")) << session.screenText();
  // The F1 pressed meanwhile acts once the answer is entered.
  session.send("\r");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_EQ(status->code, 0);
  expectTerminalRestored(session);
}

// F1 and Ctrl-C are not held with the other keys while the terminal is too
// small: F1 ends the game at once, Ctrl-C shows its ending, whose key wait
// a second Ctrl-C satisfies.
struct SizeNoticeCase {
  const char* name;
  std::string_view key;
  int status;
};

void PrintTo(const SizeNoticeCase& test, std::ostream* out) { *out << test.name; }

class AtTheSizeNotice : public EndToEnd, public ::testing::WithParamInterface<SizeNoticeCase> {};

TEST_P(AtTheSizeNotice, TheEndingKeysEndTheGame) {
  writeTitle(22);
  PtySession& session = start("xterm-256color", 23);
  ASSERT_TRUE(session.waitForText("80x24")) << session.screenText();
  const auto status = pressKeyUntilExit(session, GetParam().key);
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, GetParam().status);
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Keys, AtTheSizeNotice,
                         ::testing::Values(SizeNoticeCase{"F1", "\033OP", 0}, SizeNoticeCase{"CtrlC", "\003", 130}),
                         [](const auto& test) { return std::string(test.param.name); });

// Insert mode shows its cursor shape (xterm's blinking "very visible" cursor);
// the normal mode the steady one.
TEST_F(EndToEnd, InsertModeShowsItsCursorShape) {
  writeTitle(22);
  PtySession& session = start();
  expectLevelScreen(session);
  EXPECT_FALSE(session.cursorBlinks());
  session.sendKey(VTERM_KEY_INS);
  EXPECT_TRUE(session.waitUntil([&] { return session.cursorBlinks(); })) << "no insert cursor";
  session.sendKey(VTERM_KEY_INS);
  EXPECT_TRUE(session.waitUntil([&] { return !session.cursorBlinks(); })) << "still the insert cursor";
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

// A lone Esc erases the answer without ncurses' default second of waiting
// for the rest of a key sequence. Timed, but with a wide margin: the fastest
// of three presses must be answered within half a second.
TEST_F(EndToEnd, EscAnswersWithoutTheLongEscapeDelay) {
  writeTitle(22);
  PtySession& session = start();
  expectLevelScreen(session);
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int press = 0; press < 3; ++press) {
    session.send("abc");
    ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "abc")) << session.rowText(14);
    const auto sent = std::chrono::steady_clock::now();
    session.send("\033");
    ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "   ")) << session.rowText(14);
    fastest = std::min(fastest, std::chrono::steady_clock::now() - sent);
  }
  EXPECT_LT(fastest, std::chrono::milliseconds(500));
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

TEST_F(EndToEnd, ACrashStillHandsTheTerminalBack) {
  writeTitle(22);
  PtySession& session = start("xterm-256color");
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.signal(SIGSEGV);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, SIGSEGV);
  expectTerminalRestored(session);
}

TEST_F(EndToEnd, UnknownTerminalTypeEndsWithStatusTwoAndNamesIt) {
  writeTitle(22);
  PtySession& session = start("hv-no-such-terminal");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 2);
  EXPECT_NE(session.standardError().find("unknown terminal type 'hv-no-such-terminal'"), std::string::npos)
      << session.standardError();
  expectTerminalRestored(session);
}

TEST_F(EndToEnd, StandardInputThatIsNoTerminalEndsWithStatusTwo) {
  writeTitle(22);
  const PlainRun run = runWithoutTerminal(dir_.path());
  EXPECT_TRUE(run.status.exited);
  EXPECT_EQ(run.status.code, 2);
  EXPECT_NE(run.standardError.find("hiddenverse:"), std::string::npos) << run.standardError;
}

}  // namespace
}  // namespace hv::e2e
