// End-to-end tests of terminals that cannot show the game: a terminal type
// without cursor addressing or clearing, and the notice of a terminal too
// small (wrapped, naming the quit keys, Ctrl-C acting at once).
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

constexpr std::string_view kLevelPrompt = "SELECT LEVEL (1, 2 OR 3): ";

// A title of 22 lines "TITLE LINE n".
std::string title() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 22; ++n) lines.push_back("TITLE LINE " + std::to_string(n));
  return crlfLines(lines);
}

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
  dir.writeFile("HMX.TXT", title());
  SessionOptions options{dir.path(), GetParam()};
  if (std::string_view(GetParam()) != "dumb") {
    if (!compileTerminfo(dir, std::string(kLackingEntries))) GTEST_SKIP() << "tic cannot compile the entries";
    options.environment.push_back("TERMINFO=" + (dir.path() / "terminfo").string());
  }
  PtySession session(options);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 2);
  EXPECT_EQ(session.standardError(), "hiddenverse: terminal type '" + std::string(GetParam()) +
                                         "' cannot place the cursor or clear the screen\n");
  EXPECT_EQ(joinedRows(session), "");
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalThatCannotShowTheGame,
                         ::testing::Values("dumb", "hv-no-cup", "hv-no-clear"), [](const auto& test) {
                           std::string name = test.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class ConventionsTest : public ::testing::Test {
 protected:
  ConventionsTest() { dir_.writeFile("HMX.TXT", title()); }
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
      "Hidden Verse needs a terminal of 80x25; this one is 40x10. Please enlarge it. F1 quits (at a prompt, "
      "once the answer is entered); Ctrl-C ends the game at once.";
  ASSERT_TRUE(session.waitUntil([&] { return joinedRows(session) == notice; })) << session.screenText();
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(session.rowText(row).back(), ' ') << "row " << row;
  // Before the title F1 acts at once.
  session.sendFunctionKey(1);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(session.standardError(), "");
  expectTerminalRestored(session);
}

// Ctrl-C while the notice is up, at start-up or once the terminal shrinks at the level prompt.
class CtrlCUnderTheSizeNotice : public ConventionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CtrlCUnderTheSizeNotice, EndsAtOnceAsABreak) {
  const bool atStartUp = GetParam();
  PtySession& session = atStartUp ? start(10, 40) : start();
  if (!atStartUp) {
    ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
    session.resize(24, 80);
  }
  ASSERT_TRUE(session.waitForText("Please enlarge it.")) << session.screenText();
  session.send("\003");
  // No key follows: the program must not wait for one.
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 130);
  EXPECT_EQ(session.standardError(), "hiddenverse: break\n");
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Moments, CtrlCUnderTheSizeNotice, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "AtStartUp" : "AtTheLevelPrompt"); });

}  // namespace
}  // namespace hv::e2e
