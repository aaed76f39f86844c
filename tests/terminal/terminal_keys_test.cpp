// Tests of the key decoding: a table of what the terminal sends (escape
// sequences, characters of the locale, control keys) and the keys and
// terminal actions each gives, with no entry and with a small entry of
// keys; then the same bytes with the keys of each terminal type's own
// terminfo entry, so what the entries name shows as well.
#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Last: the curses header defines macros with common names.
#include "terminal/system/term.h"

namespace hv {

// Names a decoded input in test failures.
void PrintTo(const TerminalInput& input, std::ostream* out) {
  switch (input.kind) {
    case TerminalInput::Kind::Redraw: *out << "Redraw"; return;
    case TerminalInput::Kind::Suspend: *out << "Suspend"; return;
    case TerminalInput::Kind::Key: break;
  }
  *out << "Key{" << static_cast<int>(input.key.code) << ", " << static_cast<int>(input.key.byte) << "}";
}

namespace {

TerminalInput key(KeyCode code, std::uint8_t byte = 0) { return TerminalInput::of(Key{code, byte}); }
TerminalInput ch(char c) { return TerminalInput::of(Key::character(static_cast<std::uint8_t>(c))); }
const TerminalInput kEsc = key(KeyCode::Escape);
const TerminalInput kEnter = key(KeyCode::Enter);
const TerminalInput kF1 = key(KeyCode::F1);
const TerminalInput kRefused = key(KeyCode::Control, 0);
const TerminalInput kRedraw{TerminalInput::Kind::Redraw, {}};
const TerminalInput kSuspend{TerminalInput::Kind::Suspend, {}};

// The bytes of a text.
std::string bytes(std::string_view text) { return std::string(text); }

struct DecodeCase {
  const char* name;
  const char* locale;
  std::string input;
  bool expire;  // the escape delay passes after the input
  std::vector<TerminalInput> keys;
};

void PrintTo(const DecodeCase& test, std::ostream* out) { *out << test.name; }

// clang-format off
const DecodeCase kDecodeCases[] = {
    // The keypad in application mode gives the character on each key.
    {"KeypadEnter", "C.UTF-8", bytes("\033OM"), false, {kEnter}},
    {"KeypadDigits", "C.UTF-8", bytes("\033Op\033Oq\033Or\033Os\033Ot\033Ou\033Ov\033Ow\033Ox\033Oy"), false,
     {ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'), ch('8'), ch('9')}},
    {"KeypadSigns", "C.UTF-8", bytes("\033On\033Ok\033Om\033Oj\033Oo\033OX\033Ol"), false,
     {ch('.'), ch('+'), ch('-'), ch('*'), ch('/'), ch('='), ch(',')}},
    // F1 in the forms terminals send where the entry names another.
    {"F1OfPuttyAndRxvt", "C.UTF-8", bytes("\033[11~"), false, {kF1}},
    {"F1WithModifiers", "C.UTF-8", bytes("\033[11;2~\033[11^\033[1;2P\033[1;5P"), false, {kF1, kF1, kF1, kF1}},
    {"F1OfXtermAndLinux", "C.UTF-8", bytes("\033OP\033[[A"), false, {kF1, kF1}},
    // The cursor keys in both cursor-key modes, and the VT220-style editing keys.
    {"CursorKeysInBothModes", "C.UTF-8", bytes("\033[A\033OA\033[B\033OB\033[C\033OC\033[D\033OD\033[H\033OF"), false,
     {key(KeyCode::Up), key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Down), key(KeyCode::Right),
      key(KeyCode::Right), key(KeyCode::Left), key(KeyCode::Left), key(KeyCode::Home), key(KeyCode::End)}},
    {"EditingKeys", "C.UTF-8", bytes("\033[2~\033[3~\033[5~\033[6~\033[1~\033[4~"), false,
     {key(KeyCode::Insert), key(KeyCode::Delete), key(KeyCode::PageUp), key(KeyCode::PageDown),
      key(KeyCode::Home), key(KeyCode::End)}},
    {"CtrlKeysAsXtermSendsThem", "C.UTF-8", bytes("\033[1;5D\033[1;5C\033[1;5F"), false,
     {key(KeyCode::CtrlLeft), key(KeyCode::CtrlRight), key(KeyCode::CtrlEnd)}},
    // Function keys in each form, with and without modifiers: F2 and beyond by their numbers.
    {"FunctionKeys", "C.UTF-8", bytes("\033OQ\033[13~\033[24~\033[1;2S\033[15;5~\033[[E\033[34~"), false,
     {key(KeyCode::OtherFunction, 2), key(KeyCode::OtherFunction, 3), key(KeyCode::OtherFunction, 12),
      key(KeyCode::OtherFunction, 4), key(KeyCode::OtherFunction, 5), key(KeyCode::OtherFunction, 5),
      key(KeyCode::OtherFunction, 20)}},
    // Any other complete sequence is one key without a meaning; what follows it stays.
    {"UnknownSequences", "C.UTF-8", bytes("a\033[99~b\033[ q\033OZ\033[[Fc\033[1;2A\033[3;5~\033[Z\033[5;1;2~"), false,
     {ch('a'), kRefused, ch('b'), kRefused, kRefused, kRefused, ch('c'), kRefused, kRefused, kRefused, kRefused}},
    // What a terminal reports that is no key: mouse reports in the SGR, X10,
    // UTF-8 and urxvt forms, focus, paste brackets, answers to queries.
    {"MouseReports", "C.UTF-8",
     bytes("a\033[<0;10;10Mb\033[<0;10;10mc\033[M !!d\033[M#\xc2\x80\xc3\xbf" "e\033[32;10;10Mf"), false,
     {ch('a'), ch('b'), ch('c'), ch('d'), ch('e'), ch('f')}},
    // An X10 coordinate byte that looks like the start of a two-byte character is one coordinate of its own.
    {"X10ReportWithAHighLastByte", "C.UTF-8", bytes("\033[M !\xc3g"), true, {ch('g')}},
    {"X10ReportWithAHighMiddleByte", "C.UTF-8", bytes("\033[M \xc3!g"), false, {ch('g')}},
    {"OtherReports", "C.UTF-8", bytes("a\033[Ib\033[Oc\033[200~d\033[201~e\033[?1;2cf\033[>0;136;0cg"), false,
     {ch('a'), ch('b'), ch('c'), ch('d'), ch('e'), ch('f'), ch('g')}},
    {"UnfinishedMouseReport", "C.UTF-8", bytes("\033[M !"), true, {}},
    // Esc with another key in one read: that key with Alt, refused once; the answer stays.
    {"AltLetterAndAltBackspace", "C.UTF-8", bytes("\033x\033\x7f\033b"), false, {kRefused, kRefused, kRefused}},
    {"AltEnterAndAltEsc", "C.UTF-8", bytes("\033\r\033\033"), true, {kRefused, kRefused}},
    {"AltWithASequenceAndACharacter", "C.UTF-8", bytes("\033\033[A\033\xc3\xa9" "z"), false, {kRefused, kRefused, ch('z')}},
    {"ThreeEscapes", "C.UTF-8", bytes("\033\033\033"), true, {kRefused, kEsc}},
    // F1, the break key and the terminal's own keys keep their meaning with Alt.
    {"AltKeepsF1AndTheBreakKey", "C.UTF-8", bytes("\033\033OP\033\x03\033\x0c"), false, {kF1, key(KeyCode::Break), kRedraw}},
    // A lone Esc is the Esc key once the delay has passed; before, it waits.
    {"LoneEsc", "C.UTF-8", bytes("\033"), true, {kEsc}},
    {"LoneEscBeforeTheDelay", "C.UTF-8", bytes("\033"), false, {}},
    // Unfinished or broken sequences are one key without a meaning; the byte that broke one is read anew.
    {"UnfinishedSequences", "C.UTF-8", bytes("\033[12"), true, {kRefused}},
    {"AltBracketAndAltO", "C.UTF-8", bytes("\033[\033O"), true, {kRefused, kRefused}},
    {"BrokenByAControlByte", "C.UTF-8", bytes("\033[1\r"), false, {kRefused, kEnter}},
    {"BrokenByTheBreakKey", "C.UTF-8", bytes("\033[1\x03"), false, {kRefused, key(KeyCode::Break)}},
    {"ParameterAfterIntermediate", "C.UTF-8", bytes("\033[ 1"), false, {kRefused, ch('1')}},
    {"BrokenByAnotherSequence", "C.UTF-8", bytes("\033[1\033OM"), false, {kRefused, kEnter}},
    // Characters of the locale, and bytes that do not decode in it: each such
    // byte is refused once, every other character kept in order.
    {"Utf8Character", "C.UTF-8", bytes("a\xc3\xa9\xe2\x96\x88"), false,
     {ch('a'), TerminalInput::of(Key::character(0x82)), TerminalInput::of(Key::character(0xdb))}},
    {"BadLeadByteInARun", "C.UTF-8", bytes("ab\xe9" "cd"), false, {ch('a'), ch('b'), kRefused, ch('c'), ch('d')}},
    {"StrayContinuationByte", "C.UTF-8", bytes("a\x80z"), false, {ch('a'), kRefused, ch('z')}},
    {"UnfinishedCharacterAtTheEnd", "C.UTF-8", bytes("a\xe2\x82"), true, {ch('a'), kRefused, kRefused}},
    {"UnfinishedCharacterBeforeEsc", "C.UTF-8", bytes("\xc3\033OM"), false, {kRefused, kEnter}},
    {"CharacterOutsideCodePage437", "C.UTF-8", bytes("\xe2\x82\xac!"), false, {kRefused, ch('!')}},
    {"HighByteUnderC", "C", bytes("ab\xe9" "cd"), false, {ch('a'), ch('b'), kRefused, ch('c'), ch('d')}},
    // The control keys: the terminal's own Ctrl-L and Ctrl-Z, the game's others.
    {"ControlKeys", "C.UTF-8", bytes("\x0c\x1a\x03\r\n\t\x7f\x08\x01"), false,
     {kRedraw, kSuspend, key(KeyCode::Break), kEnter, kEnter, key(KeyCode::Tab), key(KeyCode::Backspace),
      key(KeyCode::Backspace), key(KeyCode::Control, 1)}},
};
// clang-format on

// Sets the locale's character type for one test and puts the old one back.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    available_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool available() const { return available_; }

 private:
  std::string saved_;
  bool available_ = false;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheKeysOfTheInput) {
  const DecodeCase& test = GetParam();
  LocaleScope locale(test.locale);
  if (!locale.available()) GTEST_SKIP() << "no locale " << test.locale;
  KeyDecoder decoder;
  std::vector<TerminalInput> keys;
  for (const char input : test.input) decoder.feed(static_cast<unsigned char>(input), keys);
  if (test.expire) {
    decoder.expire(keys);
    EXPECT_FALSE(decoder.pending());
  }
  EXPECT_EQ(keys, test.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, Decode, testing::ValuesIn(kDecodeCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Decode, ARunOfParametersLongerThanAnyKeyIsOneRefusalAndThenTyping) {
  KeyDecoder decoder;
  std::vector<TerminalInput> keys;
  for (const char input : bytes("\033[" + std::string(40, '1'))) decoder.feed(static_cast<unsigned char>(input), keys);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), kRefused);
  decoder.expire(keys);
  // The sequence held up to its longest length, then the digits after it.
  EXPECT_EQ(keys.size(), 1u + 42u - 32u + 1u);
}

// Keys an entry names where the decoder's own reading would see another
// key or none: ESC [ M as a function key (FreeBSD's console) rather than a
// mouse report's start, Esc and a letter as a cursor key (VT52) rather than
// Alt, and a sequence that is the start of a longer one of the entry.
struct EntryCase {
  const char* name;
  std::string input;
  bool expire;
  std::vector<TerminalInput> keys;
};

void PrintTo(const EntryCase& test, std::ostream* out) { *out << test.name; }

EntryKeys smallEntry() {
  EntryKeys entry;
  entry.add("\033[M", kF1);
  entry.add("\033A", key(KeyCode::Up));
  entry.add("\033z", key(KeyCode::OtherFunction, 2));
  entry.add("\033zz", key(KeyCode::Delete));
  entry.add("\033[Z", key(KeyCode::Home));
  return entry;
}

const EntryCase kEntryCases[] = {
    {"FunctionKeyWhereAMouseReportWouldStart", "\033[Ma", false, {kF1, ch('a')}},
    {"CursorKeyWhereAltWouldBe", "\033A\033B", true, {key(KeyCode::Up), kRefused}},
    {"ShorterOfTwoOnceTheDelayPasses", "\033z", true, {key(KeyCode::OtherFunction, 2)}},
    {"LongerOfTwo", "\033zz", false, {key(KeyCode::Delete)}},
    {"ShorterOfTwoThenAnotherByte", "\033zb", false, {key(KeyCode::OtherFunction, 2), ch('b')}},
    {"EntryBeforeTheGrammar", "\033[Z\033[A", false, {key(KeyCode::Home), key(KeyCode::Up)}},
    {"AltWithAnEntryKey", "\033\033A", false, {kRefused}},
};

class DecodeWithAnEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(DecodeWithAnEntry, GivesTheEntrysKeysFirst) {
  const EntryCase& test = GetParam();
  KeyDecoder decoder(smallEntry());
  std::vector<TerminalInput> keys;
  for (const char input : test.input) decoder.feed(static_cast<unsigned char>(input), keys);
  if (test.expire) decoder.expire(keys);
  EXPECT_FALSE(test.expire && decoder.pending());
  EXPECT_EQ(keys, test.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeWithAnEntry, testing::ValuesIn(kEntryCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The keys of a terminal type's own entry, read through a curses session on it.
class EntrySession {
 public:
  explicit EntrySession(const char* type) {
    in_ = std::fopen("/dev/null", "r");
    out_ = std::fopen("/dev/null", "w");
    if (in_ == nullptr || out_ == nullptr) return;
    screen_ = newterm(type, out_, in_);
    if (screen_ == nullptr) return;
    set_term(screen_);
    decoder_ = KeyDecoder(readEntryKeys());
  }
  ~EntrySession() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
  }
  EntrySession(const EntrySession&) = delete;
  EntrySession& operator=(const EntrySession&) = delete;

  bool started() const { return screen_ != nullptr; }

  // Decodes the bytes as the terminal sent them, the escape delay passing after them.
  std::vector<TerminalInput> type(std::string_view text) {
    std::vector<TerminalInput> keys;
    for (const char c : text) decoder_.feed(static_cast<unsigned char>(c), keys);
    decoder_.expire(keys);
    return keys;
  }

 private:
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  KeyDecoder decoder_;
};

class ThroughNcurses : public testing::TestWithParam<const char*> {};

TEST_P(ThroughNcurses, KeypadF1AndUnknownSequencesDecodeOnEveryTerminalType) {
  LocaleScope locale("C.UTF-8");
  EntrySession session(GetParam());
  ASSERT_TRUE(session.started()) << GetParam();
  // The keypad whatever the entry binds its sequences to (vt100: function keys, xterm: the keypad corners).
  EXPECT_EQ(session.type("\033Op\033Oq\033Or\033Os\033Ot\033Ou\033Ov\033Ow\033Ox\033Oy\033On\033Ok\033Om\033Oj\033Oo"),
            (std::vector<TerminalInput>{ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'), ch('8'),
                                        ch('9'), ch('.'), ch('+'), ch('-'), ch('*'), ch('/')}));
  EXPECT_EQ(session.type("\033OM"), std::vector<TerminalInput>{kEnter});
  EXPECT_EQ(session.type("\033[11~\033[1;2P"), (std::vector<TerminalInput>{kF1, kF1}));
  EXPECT_EQ(session.type("a\033[99~b"), (std::vector<TerminalInput>{ch('a'), kRefused, ch('b')}));
  // The cursor keys in both modes, whatever mode the entry names.
  EXPECT_EQ(session.type("\033[A\033OA\033[B\033OB"),
            (std::vector<TerminalInput>{key(KeyCode::Up), key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Down)}));
  // Mouse reports in every form, whatever the entry's kmous: nothing typed.
  EXPECT_EQ(session.type("a\033[<0;10;10Mb\033[M !!c\033[32;10;10Md"),
            (std::vector<TerminalInput>{ch('a'), ch('b'), ch('c'), ch('d')}));
  EXPECT_EQ(session.type("\033\x7f\033b"), (std::vector<TerminalInput>{kRefused, kRefused}));
  // Home and End as the common terminals send them, whatever the entry names.
  const TerminalInput home = key(KeyCode::Home);
  const TerminalInput end = key(KeyCode::End);
  EXPECT_EQ(session.type("\033OH\033[H\033[1~\033[7~"), (std::vector<TerminalInput>{home, home, home, home}));
  EXPECT_EQ(session.type("\033OF\033[F\033[4~\033[8~"), (std::vector<TerminalInput>{end, end, end, end}));
  // The xterm sequences of Ctrl-Left, Ctrl-Right and Ctrl-End, whether the entry names them or not.
  EXPECT_EQ(session.type("\033[1;5D\033[1;5C\033[1;5F"),
            (std::vector<TerminalInput>{key(KeyCode::CtrlLeft), key(KeyCode::CtrlRight), key(KeyCode::CtrlEnd)}));
  EXPECT_EQ(session.type("x\xe9y"), (std::vector<TerminalInput>{ch('x'), kRefused, ch('y')}));
  // Each key the entry names for the cursor and editing keys gives that key (vt100 names no Delete or Insert).
  for (const auto& [capability, code] :
       {std::pair{"kcuu1", KeyCode::Up}, std::pair{"kcud1", KeyCode::Down}, std::pair{"kcub1", KeyCode::Left},
        std::pair{"kcuf1", KeyCode::Right}, std::pair{"kdch1", KeyCode::Delete}, std::pair{"kich1", KeyCode::Insert}}) {
    const char* sequence = tigetstr(capability);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    EXPECT_EQ(session.type(sequence), std::vector<TerminalInput>{key(code)}) << capability;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ThroughNcurses,
                         testing::Values("xterm-256color", "tmux-256color", "screen", "linux", "vt100"),
                         [](const auto& test) {
                           std::string name = test.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace hv
