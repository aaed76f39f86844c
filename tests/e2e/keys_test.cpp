// End-to-end tests of the editing keys on several terminal types: each key is
// sent as the very bytes that terminal's own terminfo entry names for it (in
// keypad-transmit mode, which the game turns on), and the answer the line
// editor shows at the level prompt tells whether the game saw that key.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expectations.h"
#include "pty_session.h"

// Last: the terminfo header defines macros with common names.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace hv::e2e {
namespace {

constexpr std::string_view kLevelPrompt = "SELECT LEVEL (1, 2 OR 3): ";
constexpr int kAnswerColumn = 26 + static_cast<int>(kLevelPrompt.size());

// The byte sequences a terminal type sends for the keys under test; empty
// where its entry names no such key.
struct TerminalKeys {
  std::string f1, left, right, up, down, home, end, del, insert, ctrlLeft, ctrlRight, ctrlEnd;
};

// Reads the key sequences of a terminal type from the terminfo database.
TerminalKeys keysOf(const char* type) {
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int error = 0;
  TERMINAL* const saved = cur_term;
  TerminalKeys keys;
  if (setupterm(type, devNull, &error) == OK) {
    auto capability = [](const char* name) {
      const char* value = tigetstr(name);
      return value == nullptr || value == reinterpret_cast<char*>(-1) ? std::string() : std::string(value);
    };
    keys = {capability("kf1"),   capability("kcub1"), capability("kcuf1"), capability("kcuu1"),
            capability("kcud1"), capability("khome"), capability("kend"),  capability("kdch1"),
            capability("kich1"), capability("kLFT5"), capability("kRIT5"), capability("kEND5")};
    del_curterm(cur_term);
    set_curterm(saved);
  }
  if (devNull >= 0) close(devNull);
  return keys;
}

class KeysOfEachTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(KeysOfEachTerminal, ReachTheLineEditorAsThoseKeys) {
  const TerminalKeys keys = keysOf(GetParam());
  for (const std::string* key : {&keys.f1, &keys.left, &keys.right, &keys.up, &keys.down, &keys.home, &keys.end,
                                 &keys.del, &keys.insert}) {
    ASSERT_FALSE(key->empty()) << GetParam() << " has no entry for a basic key";
  }
  if (std::string_view(GetParam()) == "linux") {
    EXPECT_EQ(keys.f1, "\x1b[[A");
    EXPECT_EQ(keys.home, "\x1b[1~");
  }

  TempDir dir;
  dir.writeFile("HMX.TXT", crlfLines(std::vector<std::string>(22, "A TITLE LINE")));
  PtySession session({dir.path(), GetParam()});
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();

  // Each step's effect differs from that of a lost key or of a sequence split
  // into Escape (which erases the answer) and stray characters.
  session.send("abcd");
  session.send(keys.left);
  session.send(keys.left);
  session.send(keys.insert);
  session.send("X");  // "abXcd"
  session.send(keys.home);
  session.send(keys.del);  // "bXcd"
  session.send(keys.end);
  session.send("Y");  // "bXcdY", insert mode off again after the moves
  const int bellsBefore = session.bells();
  session.send(keys.up);  // refused with the bell
  session.send(keys.down);
  session.send(keys.left);
  session.send(keys.right);
  session.send("Z");  // "bXcdYZ"
  EXPECT_TRUE(session.waitForTextAt(14, kAnswerColumn, "bXcdYZ ")) << session.rowText(14);
  EXPECT_TRUE(session.waitForCursor(14, kAnswerColumn + 6))
      << "cursor at " << session.cursor().first << "," << session.cursor().second;
  EXPECT_EQ(session.bells() - bellsBefore, 2) << "Up and Down are refused";

  if (!keys.ctrlLeft.empty() && !keys.ctrlRight.empty() && !keys.ctrlEnd.empty()) {
    session.send(" two three");
    session.send(keys.ctrlLeft);
    session.send(keys.ctrlLeft);  // to "two"
    session.send(keys.ctrlEnd);   // "bXcdYZ "
    session.send("Q");
    session.send(keys.home);
    session.send(keys.ctrlRight);  // to "Q"
    session.send("W");             // "bXcdYZ W"
    EXPECT_TRUE(session.waitForTextAt(14, kAnswerColumn, "bXcdYZ W ")) << session.rowText(14);
    EXPECT_TRUE(session.waitForCursor(14, kAnswerColumn + 8))
        << "cursor at " << session.cursor().first << "," << session.cursor().second;
  }

  // Escape alone erases the answer; then F1 ends the game once the level is given.
  session.send("\x1b");
  ASSERT_TRUE(session.waitForTextAt(14, kAnswerColumn, "           ")) << session.rowText(14);
  expectQuitWithF1(session, keys.f1);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysOfEachTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const auto& test) {
                           std::string name = test.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace hv::e2e
