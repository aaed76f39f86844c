// End-to-end tests of the keys on several terminal types: each key is sent
// as the very bytes that terminal sends for it (its terminfo entry's, in
// keypad-transmit mode, which the game turns on, or those of the keypad in
// application mode and of keys the entry does not name), and the answer the
// line editor shows at the level prompt tells whether the game saw that key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "expectations.h"
#include "pty_session.h"

// Last: the terminfo header defines macros with common names.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace hv::e2e {
namespace {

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
  for (const std::string* key :
       {&keys.f1, &keys.left, &keys.right, &keys.up, &keys.down, &keys.home, &keys.end, &keys.del, &keys.insert}) {
    ASSERT_FALSE(key->empty()) << GetParam() << " has no entry for a basic key";
  }
  if (std::string_view(GetParam()) == "linux") {
    EXPECT_EQ(keys.f1, "\x1b[[A");
    EXPECT_EQ(keys.home, "\x1b[1~");
  }

  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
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
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "bXcdYZ ")) << session.rowText(14);
  EXPECT_TRUE(session.waitForCursor(14, kLevelAnswerColumn + 6))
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
    EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "bXcdYZ W ")) << session.rowText(14);
    EXPECT_TRUE(session.waitForCursor(14, kLevelAnswerColumn + 8))
        << "cursor at " << session.cursor().first << "," << session.cursor().second;
  }

  // Escape alone erases the answer; then F1 ends the game once the level is given.
  session.send("\x1b");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "           ")) << session.rowText(14);
  expectQuitWithF1(session, keys.f1);
}

// A test name made of a terminal type.
std::string nameOf(std::string type) {
  for (char& c : type) {
    if (c == '-') c = '_';
  }
  return type;
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysOfEachTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const auto& test) { return nameOf(test.param); });

// The game at the level prompt on a terminal type, in a locale.
class AtTheLevelPrompt {
 public:
  explicit AtTheLevelPrompt(const std::string& term, const std::string& locale = "C.UTF-8") {
    dir_.writeFile("HMX.TXT", titleFile());
    SessionOptions options{dir_.path(), term};
    options.locale = locale;
    session_.emplace(options);
  }
  PtySession& session() { return *session_; }

 private:
  TempDir dir_;
  std::optional<PtySession> session_;
};

// The keypad's application-mode sequences, as every terminal sends them once
// the game has switched the keypad to that mode: KP0 to KP9, the point and
// the signs, then Enter.
constexpr std::string_view kKeypadCharacters =
    "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo";
constexpr std::string_view kKeypadEnter = "\x1bOM";

class KeypadOfEachTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(KeypadOfEachTerminal, TypesTheCharactersOnItsKeysAndItsEnterEndsTheAnswer) {
  AtTheLevelPrompt game(GetParam());
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send(kKeypadCharacters);
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "0123456789.+-*/ ")) << session.rowText(14);
  EXPECT_EQ(session.bells(), 0);
  session.send("\x1b");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "                ")) << session.rowText(14);
  session.send("1");
  session.send(kKeypadEnter);
  EXPECT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeypadOfEachTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux", "vt100"),
                         [](const auto& test) { return nameOf(test.param); });

// Complete sequences a terminal type's entry does not list, sent between typed characters.
struct UnknownSequenceCase {
  const char* term;
  std::vector<std::string> sequences;
};

void PrintTo(const UnknownSequenceCase& test, std::ostream* out) { *out << test.term; }

class UnknownSequences : public ::testing::TestWithParam<UnknownSequenceCase> {};

TEST_P(UnknownSequences, AreIgnoredWithoutABellAndLeaveTheAnswer) {
  AtTheLevelPrompt game(GetParam().term);
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  std::string typed;
  char next = 'a';
  for (const std::string& sequence : GetParam().sequences) {
    session.send(std::string(1, next));
    session.send(sequence);
    typed += next++;
  }
  session.send("z");
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, typed + "z ")) << session.rowText(14);
  EXPECT_EQ(session.bells(), 0);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnknownSequences,
                         ::testing::Values(
                             // A function key beyond any entry, a paste bracket, and a terminal's answer.
                             UnknownSequenceCase{"xterm-256color", {"\x1b[99~", "\x1b[200~", "\x1b[?1;2c"}},
                             // xterm's Shift-F2, which the screen entry lacks.
                             UnknownSequenceCase{"screen", {"\x1b[99~", "\x1b[1;2Q"}},
                             // Delete and Insert as VT220-style terminals send them: the vt100 entry names neither.
                             UnknownSequenceCase{"vt100", {"\x1b[3~", "\x1b[2~", "\x1b[99~"}}),
                         [](const auto& test) { return nameOf(test.param.term); });

class F1AsPuttyAndRxvtSendIt : public ::testing::TestWithParam<const char*> {};

TEST_P(F1AsPuttyAndRxvtSendIt, QuitsAsF1Does) {
  AtTheLevelPrompt game(GetParam());
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  expectQuitWithF1(session, "\x1b[11~");
}

INSTANTIATE_TEST_SUITE_P(Terminals, F1AsPuttyAndRxvtSendIt,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux", "vt100"),
                         [](const auto& test) { return nameOf(test.param); });

// A pasted run holding a byte that does not decode in the locale.
struct BadByteCase {
  const char* name;
  const char* locale;
  std::string pasted;
  std::string answer;  // as the screen shows it
};

void PrintTo(const BadByteCase& test, std::ostream* out) { *out << test.name; }

class BadByteInAPaste : public ::testing::TestWithParam<BadByteCase> {};

TEST_P(BadByteInAPaste, IsRefusedWithOneBellAndTheRestKept) {
  AtTheLevelPrompt game("xterm-256color", GetParam().locale);
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send(GetParam().pasted);
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, GetParam().answer + " ")) << session.rowText(14);
  EXPECT_EQ(session.bells(), 1);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BadByteInAPaste,
    ::testing::Values(BadByteCase{"HighByteUnderC", "C", "ab\xe9" "cdefgh", "abcdefgh"},
                      BadByteCase{"LoneLeadByteUnderUtf8", "C.UTF-8", "ab\xe9" "cdefgh", "abcdefgh"},
                      BadByteCase{"StrayByteBetweenCharactersUnderUtf8", "C.UTF-8", "a\xc3\xa9" "b\x80" "cdefgh",
                                  "a\u00e9bcdefgh"}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

TEST(AltLetter, IsEscThenTheLetter) {
  AtTheLevelPrompt game("xterm-256color");
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("abc");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "abc ")) << session.rowText(14);
  // As Alt+x sends it, and as a multiplexer joins a quick Esc to the next key.
  session.send("\x1bx");
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "x   ")) << session.rowText(14);
  EXPECT_EQ(session.bells(), 0);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

}  // namespace
}  // namespace hv::e2e
