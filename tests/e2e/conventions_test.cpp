// End-to-end tests of terminals that cannot show the game, and of what
// players expect of any full-screen terminal program: a terminal type
// without cursor addressing or clearing, the notice of a terminal too small
// (wrapped, naming the quit keys, Ctrl-C acting at once), Ctrl-L, Ctrl-Z
// under a shell with job control, and --help and --version.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "expectations.h"
#include "pty_session.h"

namespace hv::e2e {
namespace {

constexpr std::string_view kUsage = "usage: hiddenverse [--verses FILE] [-h | --help | -V | --version]\n";

// The screen's rows joined by blanks, each row's trailing blanks dropped.
std::string joinedRows(const PtySession& session) {
  std::string text;
  for (int row = 1; row <= session.size().first; ++row) {
    std::string line = session.rowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

// Compiles terminfo entries into a folder of their own, as TERMINFO names it.
bool compileTerminfo(const TempDir& dir, const std::string& source) {
  dir.writeFile("entries.src", source);
  const std::string command = "tic -x -o '" + (dir.path() / "terminfo").string() + "' '" +
                              (dir.path() / "entries.src").string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Entries that lack what the game's screen needs: one without cursor
// addressing, one that cannot clear the screen.
constexpr std::string_view kLackingEntries =
    "hv-no-cup|terminal without cursor addressing,\n"
    "\tcols#80, lines#25, bel=^G, clear=\\E[H\\E[2J, cr=\\r, cud1=\\n, ed=\\E[J,\n"
    "hv-no-clear|terminal without clearing,\n"
    "\tcols#80, lines#25, bel=^G, cr=\\r, cud1=\\n, cup=\\E[%i%p1%d;%p2%dH,\n";

class TerminalThatCannotShowTheGame : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalThatCannotShowTheGame, EndsAtOnceWithStatusTwoAndSaysWhy) {
  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
  SessionOptions options{dir.path(), GetParam()};
  if (std::string_view(GetParam()) != "dumb") {
    if (!compileTerminfo(dir, std::string(kLackingEntries))) GTEST_SKIP() << "tic cannot compile the entries";
    options.environment.push_back("TERMINFO=" + (dir.path() / "terminfo").string());
  }
  PtySession session(options);
  expectExit(
      session, session.waitForExit(), 2,
      "hiddenverse: terminal type '" + std::string(GetParam()) + "' cannot place the cursor or clear the screen\n");
  EXPECT_EQ(joinedRows(session), "");
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalThatCannotShowTheGame, ::testing::Values("dumb", "hv-no-cup", "hv-no-clear"),
                         [](const auto& test) {
                           std::string name = test.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class ConventionsTest : public ::testing::Test {
 protected:
  ConventionsTest() { dir_.writeFile("HMX.TXT", titleFile()); }
  PtySession& start(int rows = 25, int columns = 80) {
    session_.emplace(SessionOptions{dir_.path(), "xterm-256color", rows, columns});
    return *session_;
  }

  TempDir dir_;
  std::optional<PtySession> session_;
};

TEST_F(ConventionsTest, TheSizeNoticeIsWrappedToTheWidthAndF1Quits) {
  PtySession& session = start(10, 40);
  const std::string notice =
      "Hidden Verse needs a terminal of 80x24; this one is 40x10. Please enlarge it. F1 quits (at a prompt, "
      "once the answer is entered); Ctrl-C ends the game at once.";
  ASSERT_TRUE(session.waitUntil([&] { return joinedRows(session) == notice; })) << session.screenText();
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(session.rowText(row).back(), ' ') << "row " << row;
  // Before the title F1 acts at once.
  session.sendFunctionKey(1);
  expectExit(session, session.waitForExit(), 0, "");
  expectTerminalRestored(session);
}

// Ctrl-C while the notice is up, at start-up or once the terminal shrinks at the level prompt.
class CtrlCUnderTheSizeNotice : public ConventionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CtrlCUnderTheSizeNotice, EndsAtOnceAsABreak) {
  const bool atStartUp = GetParam();
  PtySession& session = atStartUp ? start(10, 40) : start();
  if (!atStartUp) {
    ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
    session.resize(23, 80);
  }
  ASSERT_TRUE(session.waitForText("Please enlarge it.")) << session.screenText();
  session.send("\003");
  // No key follows: the program must not wait for one.
  expectExit(session, session.waitForExit(), 130, "hiddenverse: break\n");
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Moments, CtrlCUnderTheSizeNotice, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "AtStartUp" : "AtTheLevelPrompt"); });

TEST_F(ConventionsTest, CtrlLRedrawsTheTitleDuringTheTune) {
  PtySession& session = start();
  ASSERT_TRUE(session.waitForTextAt(22, 1, titleLine(22))) << session.screenText();
  // Another program writes over the game's screen.
  session.scribble("\x1b[2J\x1b[5;5HSCRIBBLED OVER");
  ASSERT_TRUE(session.waitForText("SCRIBBLED OVER"));
  session.send("\x0c");
  EXPECT_TRUE(session.waitUntil([&] {
    return session.rowText(1).starts_with(titleLine(1)) && session.rowText(22).starts_with(titleLine(22)) &&
           session.screenText().find("SCRIBBLED") == std::string::npos;
  })) << session.screenText();
  EXPECT_EQ(session.bells(), 0);
  // The tune goes on to the level screen.
  EXPECT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

TEST_F(ConventionsTest, CtrlLRedrawsTheLevelScreenAndKeepsTheAnswer) {
  PtySession& session = start();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("12");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "12 ")) << session.rowText(14);
  session.scribble("\x1b[2J\x1b[1;1HSCRIBBLED OVER");
  session.send("\x0c");
  EXPECT_TRUE(session.waitUntil([&] {
    return session.rowText(12).substr(21, kLevelMenu.size()) == kLevelMenu &&
           session.rowText(14).substr(25, kLevelPrompt.size() + 3) == std::string(kLevelPrompt) + "12 " &&
           session.screenText().find("SCRIBBLED") == std::string::npos;
  })) << session.screenText();
  EXPECT_TRUE(session.waitForCursor(14, kLevelAnswerColumn + 2));
  EXPECT_EQ(session.bells(), 0);
  // The answer is still "12": Backspace leaves "1", a level.
  session.send("\x7f\r");
  EXPECT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

// The game run by an interactive shell (job control, the game in the
// foreground), which says when the game has stopped and continues it in the
// foreground once a line is typed. The shell keeps no history and its own
// notices go nowhere; the game's standard error stays the test's.
const std::vector<std::string> kJobControlShell = {
    "bash",        "--norc",
    "--noprofile", "-i",
    "-c",          "set +o history; exec 3>&2 2>/dev/null; \"$0\" 2>&3 3>&-; echo; echo HV-STOPPED; read -r line; fg"};

// The game run by the job-control shell of `session`, or 0.
pid_t gameUnderTheShell(const PtySession& session) {
  const std::vector<int> children = childProcesses(session.pid());
  return children.empty() ? 0 : children.front();
}

// Ctrl-Z, or a SIGTSTP sent to the game from outside, stops it the same way.
class Suspension : public ConventionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Suspension, HandsTheTerminalBackAndTheGameComesBackWhole) {
  SessionOptions options{dir_.path()};
  options.commandPrefix = kJobControlShell;
  session_.emplace(options);
  PtySession& session = *session_;
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("12");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "12 ")) << session.rowText(14);
  if (GetParam()) {
    const pid_t game = gameUnderTheShell(session);
    ASSERT_GT(game, 0);
    kill(game, SIGTSTP);
  } else {
    session.send("\x1a");
  }
  ASSERT_TRUE(session.waitForText("HV-STOPPED")) << session.screenText();
  // The terminal is the shell's again: modes, cursor and the normal screen.
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  const termios modes = session.terminalModes();
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ISIG, 0u);

  session.send("\r");
  EXPECT_TRUE(session.waitUntil([&] {
    return session.altScreen() && session.rowText(12).substr(21, kLevelMenu.size()) == kLevelMenu &&
           session.rowText(14).substr(25, kLevelPrompt.size() + 3) == std::string(kLevelPrompt) + "12 ";
  })) << session.screenText();
  EXPECT_EQ(session.bells(), 0);
  // The answer is still "12": Backspace leaves "1". F1 then ends the game once a level is given.
  session.send("\x7f");
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "1  ")) << session.rowText(14);
  session.send("\x7f");
  expectQuitWithF1(session, "\x1bOP");
  expectTerminalRestored(session);
}

// Stopped during the intro, where the cursor is hidden, the game comes back
// with the cursor hidden still (the shell showed it meanwhile), until a prompt shows it.
TEST_F(ConventionsTest, TheCursorComesBackAsItWasBeforeTheSuspension) {
  SessionOptions options{dir_.path()};
  options.commandPrefix = kJobControlShell;
  session_.emplace(options);
  PtySession& session = *session_;
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  ASSERT_TRUE(session.waitUntil([&] { return !session.cursorVisible(); }));
  session.send("\x1a");
  ASSERT_TRUE(session.waitForText("HV-STOPPED")) << session.screenText();
  EXPECT_TRUE(session.cursorVisible());
  session.send("\r");
  ASSERT_TRUE(session.waitUntil([&] { return session.altScreen() && session.rowText(22).starts_with(titleLine(22)); }))
      << session.screenText();
  ASSERT_TRUE(session.waitForQuiet(300ms));
  EXPECT_FALSE(session.cursorVisible()) << "the cursor shows during the intro";
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  EXPECT_TRUE(session.waitUntil([&] { return session.cursorVisible(); }));
  expectQuitWithF1(session, "\x1bOP");
}

INSTANTIATE_TEST_SUITE_P(Stops, Suspension, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "SigtstpFromOutside" : "CtrlZ"); });

// A command line and what the program answers on standard output and error.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> inOutput;  // texts standard output holds; none: it is empty
  std::string error;
};

void PrintTo(const ArgumentCase& test, std::ostream* out) { *out << test.name; }

// What standard error says of a wrong argument: the argument, then the usage.
std::string wrong(std::string_view argument) {
  return "hiddenverse: unknown argument '" + std::string(argument) + "'\n" + std::string(kUsage);
}

const ArgumentCase kArgumentCases[] = {
    {"Help",
     {"--help"},
     0,
     {std::string(kUsage), "verse-guessing game", "F1", "Ctrl-C", "Ctrl-L", "Ctrl-Z", "HMX.TXT", "code page 437",
      "carriage return", "at least 22 lines", "80x24", "does not", "Exit status", "--verses FILE",
      "  John 3:16 | For God so loved the world | that he gave his only begotten Son\n"},
     ""},
    {"ShortHelp", {"-h"}, 0, {std::string(kUsage), "verse-guessing game"}, ""},
    {"Version", {"--version"}, 0, {"hiddenverse " HIDDENVERSE_VERSION "\n"}, ""},
    {"ShortVersion", {"-V"}, 0, {"hiddenverse " HIDDENVERSE_VERSION "\n"}, ""},
    {"UnknownOption", {"--foo"}, 2, {}, wrong("--foo")},
    {"UnknownShortOption", {"-x"}, 2, {}, wrong("-x")},
    {"AWord", {"play"}, 2, {}, wrong("play")},
    // The first of --help and --version decides, as GNU programs do.
    {"TwoOptions", {"--help", "--version"}, 0, {"verse-guessing game"}, ""},
    {"AnEmptyArgument", {""}, 2, {}, wrong("")},
    // --verses without its file is a wrong argument.
    {"VersesWithoutAFile", {"--verses"}, 2, {}, "hiddenverse: option '--verses' needs a value\n" + std::string(kUsage)},
};

class CommandLine : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandLine, IsAnsweredWithoutATerminal) {
  const ArgumentCase& test = GetParam();
  TempDir dir;
  const PlainRun run = runWithoutTerminal(dir.path(), test.arguments);
  EXPECT_TRUE(run.status.exited);
  EXPECT_EQ(run.status.code, test.status);
  if (test.inOutput.empty()) {
    EXPECT_EQ(run.standardOutput, "");
  }
  for (const std::string& text : test.inOutput) {
    EXPECT_NE(run.standardOutput.find(text), std::string::npos) << text << " in\n" << run.standardOutput;
  }
  EXPECT_EQ(run.standardOutput.find('\x1b'), std::string::npos) << "no terminal sequences";
  EXPECT_EQ(run.standardError, test.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& test) { return std::string(test.param.name); });

// --help and --version to an output that takes nothing: the failed write is
// said, and the status is 1, as GNU programs do.
class FullOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(FullOutput, IsAWriteErrorWithStatusOne) {
  TempDir dir;
  const PlainRun run = runWithoutTerminal(dir.path(), {GetParam()}, kLongWait, "/dev/full");
  EXPECT_TRUE(run.status.exited);
  EXPECT_EQ(run.status.code, 1);
  EXPECT_EQ(run.standardError, "hiddenverse: write error: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Options, FullOutput, ::testing::Values("--help", "--version"),
                         [](const auto& test) { return std::string(test.param).substr(2); });

TEST_F(ConventionsTest, HelpOnATerminalLeavesItAsItWas) {
  SessionOptions options{dir_.path()};
  options.arguments = {"--help"};
  session_.emplace(options);
  PtySession& session = *session_;
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_NE(session.screenText().find(kUsage.substr(0, kUsage.size() - 1)), std::string::npos) << session.screenText();
  EXPECT_EQ(session.terminalModes().c_lflag, session.initialModes().c_lflag);
  expectTerminalRestored(session);
}

}  // namespace
}  // namespace hv::e2e
