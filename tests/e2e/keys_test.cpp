// End-to-end tests of the keys on several terminal types: each key is sent
// as the very bytes that terminal sends for it (its terminfo entry's, in
// keypad-transmit mode, which the game turns on, or those of the keypad in
// application mode, of the cursor keys in either cursor-key mode, and of
// keys the entry does not name), and the answer the line editor shows at
// the level prompt, with the bells it rang, tells whether the game saw that
// key and how it took it.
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
#include "terminal/system/term.h"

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
  // Refused with the bell, each in a read of its own (the bells of one read sound as one).
  session.send(keys.up);
  EXPECT_TRUE(session.waitUntil([&] { return session.bells() == bellsBefore + 1; }, 5s));
  session.send(keys.down);
  EXPECT_TRUE(session.waitUntil([&] { return session.bells() == bellsBefore + 2; }, 5s));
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

// The game at the level prompt on a terminal type, in a locale, on a
// terminal of 80x24 as most terminals open (rows 1 to 24 are the game's).
class AtTheLevelPrompt {
 public:
  explicit AtTheLevelPrompt(const std::string& term, const std::string& locale = "C.UTF-8", int rows = 24) {
    dir_.writeFile("HMX.TXT", titleFile());
    SessionOptions options{dir_.path(), term, rows};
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

// A key as a terminal sends it in normal and in application cursor-key
// mode, and how many bells the line editor rings for it.
struct KeyRow {
  const char* name;
  std::string normal;
  std::string application;
  int bells;
};

// clang-format off
const KeyRow kKeyTable[] = {
    // Keys without a meaning in the editor: one bell each, however many bytes they take.
    {"Up", "\x1b[A", "\x1bOA", 1},
    {"Down", "\x1b[B", "\x1bOB", 1},
    {"PageUp", "\x1b[5~", "\x1b[5~", 1},
    {"PageDown", "\x1b[6~", "\x1b[6~", 1},
    {"ShiftUp", "\x1b[1;2A", "\x1b[1;2A", 1},
    {"UnknownSequence", "\x1b[99~", "\x1b[99~", 1},
    {"PasteBracketAndTerminalAnswer", "\x1b[200~\x1b[?1;2c", "\x1b[200~\x1b[?1;2c", 0},
    // Alt and a key (Esc and the key at once), as readline users type by habit.
    {"AltBackspace", "\x1b\x7f", "\x1b\x7f", 1},
    {"AltB", "\x1b" "b", "\x1b" "b", 1},
    {"AltF", "\x1b" "f", "\x1b" "f", 1},
    {"AltX", "\x1bx", "\x1bx", 1},
    {"AltUp", "\x1b\x1b[A", "\x1b\x1bOA", 1},
    // The function keys the game has no use for are ignored, in every form.
    {"F2", "\x1bOQ", "\x1bOQ", 0},
    {"F5", "\x1b[15~", "\x1b[15~", 0},
    {"F12", "\x1b[24~", "\x1b[24~", 0},
    {"ShiftF3", "\x1b[1;2R", "\x1b[1;2R", 0},
    // Left and Right move, and back again.
    {"LeftThenRight", "\x1b[D\x1b[C", "\x1bOD\x1bOC", 0},
    // Mouse reports are no keys: the SGR, X10, UTF-8 and urxvt forms.
    {"MouseSgr", "\x1b[<0;10;10M\x1b[<0;10;10m", "\x1b[<0;10;10M\x1b[<0;10;10m", 0},
    {"MouseX10", "\x1b[M !!\x1b[M#!!", "\x1b[M !!\x1b[M#!!", 0},
    {"MouseUtf8", "\x1b[M \xc2\x80!\x1b[M#\xc2\x80!", "\x1b[M \xc2\x80!\x1b[M#\xc2\x80!", 0},
    {"MouseUrxvt", "\x1b[32;10;10M\x1b[35;10;10M", "\x1b[32;10;10M\x1b[35;10;10M", 0},
};
// clang-format on

enum class CursorKeyMode { Normal, Application };

struct KeyTableCase {
  const char* term;
  CursorKeyMode mode;
};

void PrintTo(const KeyTableCase& test, std::ostream* out) {
  *out << test.term << (test.mode == CursorKeyMode::Normal ? " normal" : " application");
}

class KeyTable : public ::testing::TestWithParam<KeyTableCase> {};

TEST_P(KeyTable, RefusesEachKeyWithoutAMeaningWithOneBellAndKeepsTheAnswer) {
  AtTheLevelPrompt game(GetParam().term);
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("ab");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "ab ")) << session.rowText(14);
  std::string answer = "ab";
  int bells = 0;
  char marker = 'c';
  for (const KeyRow& row : kKeyTable) {
    // The key, then a character in the same read: the answer must show it after what was there.
    session.send((GetParam().mode == CursorKeyMode::Normal ? row.normal : row.application) + marker);
    answer += marker++;
    bells += row.bells;
    EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, answer + " ")) << row.name << ": " << session.rowText(14);
    EXPECT_TRUE(session.waitUntil([&] { return session.bells() >= bells; }, 5s)) << row.name;
    EXPECT_EQ(session.bells(), bells) << row.name;
  }
  ASSERT_TRUE(session.waitForQuiet(300ms));
  EXPECT_EQ(session.bells(), bells);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KeyTable,
    ::testing::Values(KeyTableCase{"xterm-256color", CursorKeyMode::Normal},
                      KeyTableCase{"xterm-256color", CursorKeyMode::Application},
                      KeyTableCase{"screen", CursorKeyMode::Normal}, KeyTableCase{"screen", CursorKeyMode::Application},
                      KeyTableCase{"linux", CursorKeyMode::Normal}, KeyTableCase{"linux", CursorKeyMode::Application}),
    [](const auto& test) {
      return nameOf(test.param.term) + (test.param.mode == CursorKeyMode::Normal ? "_Normal" : "_Application");
    });

TEST(KeysAtTheSpaceBarWait, AreDroppedWithoutABellAndSpaceGoesOn) {
  AtTheLevelPrompt game("xterm-256color");
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  // A letter turn, which asks for the space bar at its end.
  session.send("A\r");
  ASSERT_TRUE(session.waitForText("ENTER YOUR SELECTION: ")) << session.screenText();
  session.send("Z\r");
  ASSERT_TRUE(session.waitForTextAt(22, 28, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
  const int bellsBefore = session.bells();
  for (const KeyRow& row : kKeyTable) session.send(row.normal);
  session.send("q");
  ASSERT_TRUE(session.waitForQuiet(300ms));
  EXPECT_TRUE(session.waitForTextAt(22, 28, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
  EXPECT_EQ(session.bells(), bellsBefore);
  session.send(" ");
  EXPECT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  EXPECT_EQ(session.bells(), bellsBefore);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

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

// A paste of keys the editor refuses rings one bell per key, but the bells
// of one read of the input go out to the terminal as one.
TEST(RefusedKeysPasted, SoundTheBellOncePerReadAndLeaveTheAnswer) {
  AtTheLevelPrompt game("xterm-256color");
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("ab");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "ab ")) << session.rowText(14);
  std::string paste;
  for (int i = 0; i < 300; ++i) paste += "\x1b[A";
  session.paste(paste + "c");
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "abc ")) << session.rowText(14);
  ASSERT_TRUE(session.waitForQuiet(300ms));
  EXPECT_GE(session.bells(), 1);
  EXPECT_LE(session.bells(), 10) << "a bell for each of 300 keys read at once";
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

TEST(AltLetter, KeepsTheAnswerWhereALoneEscErasesIt) {
  AtTheLevelPrompt game("xterm-256color");
  PtySession& session = game.session();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("abc");
  ASSERT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "abc ")) << session.rowText(14);
  // As Alt+Backspace, Alt+b and Alt+x send them, each in a read of its own.
  for (const std::string_view alt : {"\x1b\x7f",
                                     "\x1b"
                                     "b",
                                     "\x1bx"}) {
    const int bells = session.bells();
    session.send(alt);
    EXPECT_TRUE(session.waitUntil([&] { return session.bells() == bells + 1; }, 5s)) << session.bells();
    EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "abc ")) << session.rowText(14);
  }
  // A lone Esc still erases the answer, once the escape delay has passed.
  session.send("\x1b");
  EXPECT_TRUE(session.waitForTextAt(14, kLevelAnswerColumn, "    ")) << session.rowText(14);
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

}  // namespace
}  // namespace hv::e2e
