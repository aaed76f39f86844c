// End-to-end tests of bad title files and hostile terminals: a table of title
// files (missing, a folder, a device, a FIFO, unreadable, empty, short, odd
// line ends, zero bytes, every byte value, a 50 MB line, random bytes), each
// either reported with its message and status 1 or shown as a title that
// never puts a control sequence on the terminal; a long line read in bounded
// memory, a signal and Ctrl-C while a file of endless zero bytes is read; and a terminal
// that hangs up, or a SIGTERM, while an answer is half typed at the action menu.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "expectations.h"
#include "pty_session.h"

namespace hv::e2e {
namespace {

// Room for a 50 MB title line on a busy machine, on top of the ten-second intro tune.
constexpr std::chrono::milliseconds kTitleWait = 60s;
constexpr std::size_t kFiftyMegabytes = 50u * 1024 * 1024;

// The glyphs a row of title bytes shows as, in UTF-8.
std::string glyphsOf(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    appendUtf8(text, b >= 32 && b <= 126 ? char32_t{b} : cp437Glyph(b));
  }
  return text;
}

// Sequences that would set the window title, leave the alternate screen, show
// the cursor, ask for another size, turn on red reverse video and reset the
// terminal, if they ever reached it as they are.
constexpr std::string_view kHostileSequences =
    "\x1b]2;PWNED\x07\x1b[?1049l\x1b[?25h\x1b[8;40;100t\x1b[31;7m\x1b"
    "c\x9b";

// The 22 rows of the every-byte title, 80 bytes each: rows 1 to 21 cycle
// through the bytes 1 to 255 but the carriage return (which ends a line),
// row 22 holds the hostile sequences.
std::vector<std::string> everyByteRows() {
  std::string cycle;
  for (int b = 1; b <= 255; ++b) {
    if (b != '\r') cycle += static_cast<char>(b);
  }
  std::vector<std::string> rows;
  for (std::size_t row = 0; row < 21; ++row) {
    std::string text;
    for (std::size_t column = 0; column < 80; ++column) text += cycle[(row * 80 + column) % cycle.size()];
    // A line feed just before the line's carriage return would keep the line open.
    if (text.back() == '\n') std::swap(text[78], text[79]);
    rows.push_back(text);
  }
  std::string last(kHostileSequences);
  last.resize(80, '#');
  rows.push_back(last);
  return rows;
}

// The every-byte title file: the rows, a zero byte (dropped) in the first,
// each row ended by a carriage return and a line feed.
std::string everyByteFile() {
  std::vector<std::string> rows = everyByteRows();
  rows[0].insert(40, 1, '\0');
  return crlfLines(rows);
}

// The 50 MB title line: digits over and over, a whole number of rows long.
std::string fiftyMegabyteLine() {
  std::string line(kFiftyMegabytes, '0');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('0' + i % 10);
  return line;
}

// A row of the 50 MB line as the screen shows it.
std::string fiftyMegabyteRow() {
  std::string row;
  for (int i = 0; i < 80; ++i) row += static_cast<char>('0' + i % 10);
  return row;
}

// A title of 64 KiB of pseudo-random bytes (the same on every run) without
// a carriage return, so they make one long line, then 21 plain lines.
std::string randomTitle() {
  std::mt19937 generator(20240601);
  std::string bytes(64 * 1024, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(generator() & 0xFF);
    if (c == '\r') c = 'R';
  }
  // A line feed last would keep the line's carriage return in the line.
  bytes.back() = 'x';
  return bytes + "\r\n" + crlfLines(titleLines(2, 22));
}

enum class Kind { File, Missing, Folder, Unreadable, Device, Fifo, FifoWithSilentWriter };

struct TitleCase {
  const char* name;
  Kind kind;
  std::string (*bytes)();    // the file's bytes, for a file
  std::string_view message;  // the report's message; empty: the title shows and the game goes on
  // What standard error adds to the file's path and the message (a missing file names the folders instead).
  std::string_view detail;
  // Rows (1-based) and the text each must start with once the title, or the report, is shown.
  std::vector<std::pair<int, std::string>> (*rows)();
};

// Names a case in test failures.
void PrintTo(const TitleCase& test, std::ostream* out) { *out << test.name; }

// What standard error says of a title file that runs short.
constexpr std::string_view kNotRegular = " (not a regular file)";
constexpr std::string_view kNoLines = " (the file has no lines; each line ends with a carriage return)";
constexpr std::string_view kOneLine = " (the file has 1 line; each line ends with a carriage return)";
constexpr std::string_view kTwentyOneLines = " (the file has 21 lines; each line ends with a carriage return)";

// No rows to check.
std::vector<std::pair<int, std::string>> noRows() { return {}; }

// clang-format off
const TitleCase kTitleCases[] = {
    {"Missing", Kind::Missing, nullptr, "File not found", "", noRows},
    // Not regular files, in one wording: refused before a read, the open never waiting for a writer.
    {"Folder", Kind::Folder, nullptr, "Bad file mode", kNotRegular, noRows},
    {"Device", Kind::Device, nullptr, "Bad file mode", kNotRegular, noRows},
    {"Fifo", Kind::Fifo, nullptr, "Bad file mode", kNotRegular, noRows},
    {"FifoWithSilentWriter", Kind::FifoWithSilentWriter, nullptr, "Bad file mode", kNotRegular, noRows},
    {"Unreadable", Kind::Unreadable, [] { return titleFile(); }, "Permission denied", "", noRows},
    {"Empty", Kind::File, [] { return std::string(); }, "Input past end of file", kNoLines, noRows},
    {"ZeroBytesOnly", Kind::File, [] { return std::string(1000, '\0'); }, "Input past end of file", kNoLines, noRows},
    // Zero bytes after the 21st line make no 22nd line.
    {"TwentyOneEmptyLinesThenZeroBytes", Kind::File,
     [] { return std::string(21, '\r') + std::string(1000, '\0'); }, "Input past end of file", kTwentyOneLines,
     noRows},
    {"TwentyOneLines", Kind::File, [] { return titleFile(21); }, "Input past end of file",
     kTwentyOneLines, [] { return std::vector<std::pair<int, std::string>>{{1, titleLine(2)}, {20, titleLine(21)}}; }},
    // Lone line feeds end no line: the whole file is one line.
    {"LoneLineFeedsOnly", Kind::File,
     [] {
       std::string text;
       for (const auto& line : titleLines(1, 30)) text += line + "\n";
       return text;
     },
     "Input past end of file", kOneLine,
     [] { return std::vector<std::pair<int, std::string>>{{1, titleLine(1) + "◙" + titleLine(2)}}; }},
    {"FiftyMegabyteLineOnly", Kind::File, fiftyMegabyteLine, "Input past end of file", kOneLine,
     [] { return std::vector<std::pair<int, std::string>>{{1, fiftyMegabyteRow()}}; }},
    {"TwentyTwoLinesLastUnended", Kind::File,
     [] {
       std::string text = titleFile();
       text.resize(text.size() - 2);
       return text;
     },
     "", "", [] { return std::vector<std::pair<int, std::string>>{{1, titleLine(1)}, {22, titleLine(22) + "   "}}; }},
    // A line feed inside a line shows as its glyph, and a carriage return
    // right after it stays in the line; a lone carriage return ends one.
    {"LineFeedsInsideLines", Kind::File,
     [] { return "ONE\nTWO\r\nTHREE\n\rFOUR\rFIVE\r" + crlfLines(titleLines(4, 22)); }, "", "",
     [] {
       return std::vector<std::pair<int, std::string>>{
           {1, "ONE◙TWO "}, {2, "THREE◙♪FOUR "}, {3, "FIVE "}, {4, titleLine(4)}, {22, titleLine(22)}};
     }},
    // Zero bytes vanish, also between a line's carriage return and its line feed.
    {"ZeroBytesInsideLines", Kind::File,
     [] {
       using namespace std::string_literals;
       std::string text;
       for (const auto& line : titleLines(1, 22)) {
         text += "\0"s + line.substr(0, 5) + '\0' + line.substr(5) + "\r\0\n"s;
       }
       return text;
     },
     "", "",
     [] {
       return std::vector<std::pair<int, std::string>>{
           {1, titleLine(1) + " "}, {2, titleLine(2) + " "}, {22, titleLine(22) + " "}};
     }},
    // A title saved as UTF-8 shows as written, a character the set lacks as "?".
    {"Utf8Title", Kind::File,
     [] {
       return "\xEF\xBB\xBF╔══ HIDDEN VERSE ══╗\r\ncafé über ☺ π ≤ ½ “quoted” — 中\r\n" + crlfLines(titleLines(3, 22));
     },
     "", "",
     [] {
       return std::vector<std::pair<int, std::string>>{
           {1, "╔══ HIDDEN VERSE ══╗ "}, {2, "café über ☺ π ≤ ½ ?quoted? ? ? "}, {22, titleLine(22)}};
     }},
    {"EveryByteValue", Kind::File, everyByteFile, "", "",
     [] {
       std::vector<std::pair<int, std::string>> rows;
       const auto bytes = everyByteRows();
       for (int row = 1; row <= 22; ++row) rows.emplace_back(row, glyphsOf(bytes[static_cast<std::size_t>(row - 1)]));
       return rows;
     }},
    // The long line scrolls by; its last two rows stay above the 21 short lines.
    {"FiftyMegabyteLineThenTwentyOne", Kind::File,
     [] { return fiftyMegabyteLine() + "\r\n" + crlfLines(titleLines(2, 22)); }, "", "",
     [] {
       return std::vector<std::pair<int, std::string>>{
           {1, fiftyMegabyteRow()}, {2, fiftyMegabyteRow()}, {3, titleLine(2)}, {23, titleLine(22)}};
     }},
    {"RandomBytesThenTwentyOne", Kind::File, randomTitle, "", "",
     [] { return std::vector<std::pair<int, std::string>>{{3, titleLine(2)}, {23, titleLine(22)}}; }},
};
// clang-format on

// Whether every row holds its expected text at its start.
bool rowsShown(const PtySession& session, const std::vector<std::pair<int, std::string>>& rows) {
  for (const auto& [row, text] : rows) {
    if (session.rowText(row).compare(0, text.size(), text) != 0) return false;
  }
  return true;
}

// Expects the terminal state the game itself set up, untouched by anything
// the title file holds: its size, no title, the alternate screen, the cursor
// hidden and every cell in the default colours without attributes.
void expectNoSequenceReachedTheTerminal(const PtySession& session) {
  EXPECT_EQ(session.size(), std::make_pair(25, 80));
  EXPECT_FALSE(session.titleSet());
  EXPECT_TRUE(session.altScreen());
  EXPECT_FALSE(session.cursorVisible());
  int oddCells = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const VTermScreenCell cell = session.cell(row, column);
      const bool plain = !cell.attrs.bold && !cell.attrs.underline && !cell.attrs.italic && !cell.attrs.blink &&
                         !cell.attrs.reverse && !cell.attrs.strike && cell.attrs.font == 0 &&
                         VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && cell.width == 1;
      if (!plain) ++oddCells;
    }
  }
  EXPECT_EQ(oddCells, 0) << "cells with attributes, colours or double width";
}

// The prefix that runs the binary as an unprivileged user, for a root test
// run; nothing when the test is unprivileged already.
std::vector<std::string> unprivilegedPrefix() {
  if (geteuid() != 0) return {};
  return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
}

class BadTitleFile : public ::testing::TestWithParam<TitleCase> {
 protected:
  TempDir dir_;
};

TEST_P(BadTitleFile, IsReportedOrShownWithoutReachingTheTerminal) {
  const TitleCase& test = GetParam();
  SessionOptions options{dir_.path()};
  const auto file = dir_.path() / "HMX.TXT";
  int writer = -1;
  switch (test.kind) {
    case Kind::Missing: break;
    case Kind::File: dir_.writeFile("HMX.TXT", test.bytes()); break;
    case Kind::Folder: std::filesystem::create_directory(file); break;
    case Kind::Device: std::filesystem::create_symlink("/dev/zero", file); break;
    case Kind::Fifo:
    case Kind::FifoWithSilentWriter:
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
      // A writer that never writes: the test holds the FIFO open for writing.
      if (test.kind == Kind::FifoWithSilentWriter) writer = open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      break;
    case Kind::Unreadable:
      dir_.writeFile("HMX.TXT", test.bytes());
      ASSERT_EQ(chmod(file.c_str(), 0), 0);
      if (geteuid() == 0) {
        // The unprivileged user must reach the folder, but not read the file.
        ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
        options.commandPrefix = unprivilegedPrefix();
      } else if (const int fd = open(file.c_str(), O_RDONLY); fd >= 0) {
        close(fd);
        GTEST_SKIP() << "this user reads a file of mode 0";
      }
      break;
  }
  PtySession session(options);
  const auto rows = test.rows();

  if (!test.message.empty()) {
    ASSERT_TRUE(session.waitForText(kHitAnyKey, kTitleWait)) << session.screenText();
    EXPECT_NE(session.screenText().find(std::string(test.message) + " in "), std::string::npos) << session.screenText();
    EXPECT_TRUE(rowsShown(session, rows)) << session.screenText();
    const auto status = pressKeyUntilExit(session);
    ASSERT_TRUE(status) << session.screenText();
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    EXPECT_EQ(status->code, 1);
    // Standard error names what was tried: the file, or every folder it was looked for in.
    const std::string folder = std::filesystem::canonical(dir_.path()).string();
    const std::string errors = session.standardError();
    if (test.kind == Kind::Missing) {
      const std::string start = "hiddenverse: HMX.TXT: File not found (looked in " + folder + " and /";
      EXPECT_EQ(errors.substr(0, start.size()), start) << errors;
      EXPECT_TRUE(errors.ends_with("/hiddenverse)\n")) << errors;
    } else {
      EXPECT_EQ(errors,
                "hiddenverse: " + folder + "/HMX.TXT: " + std::string(test.message) + std::string(test.detail) + "\n");
    }
    expectTerminalRestored(session);
    if (writer >= 0) close(writer);
    return;
  }

  // The title shows while the intro tune plays; the terminal is judged as
  // the game leaves it once the title is out (the cursor is hidden right after).
  EXPECT_TRUE(session.waitUntil([&] { return rowsShown(session, rows); }, kTitleWait)) << session.screenText();
  session.waitForQuiet(std::chrono::milliseconds(100));
  for (const auto& [row, text] : rows) {
    EXPECT_EQ(session.rowText(row).substr(0, text.size()), text) << "row " << row;
  }
  expectNoSequenceReachedTheTerminal(session);

  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt, kTitleWait)) << session.screenText();
  expectQuitWithF1(session);
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadTitleFile, ::testing::ValuesIn(kTitleCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A 50 MB line needs no more memory than the screen shows of it: under a
// data limit of 32 MB the title shows exactly as it does without one.
TEST(LongTitleLine, IsReadInBoundedMemory) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory needs more than the limit";
  TempDir dir;
  dir.writeFile("HMX.TXT", fiftyMegabyteLine() + "\r\n" + crlfLines(titleLines(2, 22)));
  SessionOptions options{dir.path()};
  options.limits = {{RLIMIT_DATA, 32u << 20}};
  PtySession session(options);
  const std::vector<std::pair<int, std::string>> rows = {
      {1, fiftyMegabyteRow()}, {2, fiftyMegabyteRow()}, {3, titleLine(2)}, {23, titleLine(22)}};
  EXPECT_TRUE(session.waitUntil([&] { return rowsShown(session, rows); }, kTitleWait))
      << session.screenText() << session.standardError();
  session.signal(SIGTERM);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 128 + SIGTERM) << session.standardError();
}

// A title file of endless zero bytes (a sparse file of 256 GiB), and the
// game started on it, reading it.
class EndlessTitleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto file = dir_.path() / "HMX.TXT";
    dir_.writeFile("HMX.TXT", "");
    if (truncate(file.c_str(), off_t{256} << 30) != 0) GTEST_SKIP() << "no sparse file of 256 GiB here";
    session_ = std::make_unique<PtySession>(SessionOptions{dir_.path()});
    ASSERT_TRUE(session_->waitForProgram([&] { return session_->bytesRead() > (64u << 20); }))
        << "the game does not read the file";
  }

  // How the game ended, once it has; it must have ended at once and by itself.
  std::optional<ExitStatus> ending() {
    auto status = session_->waitForExit();
    EXPECT_TRUE(status) << "still reading";
    if (status) {
      EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    }
    return status;
  }

  TempDir dir_;
  std::unique_ptr<PtySession> session_;
};

// A signal ends the game while it reads: the reader looks at the signal between blocks.
TEST_F(EndlessTitleFile, ASignalEndsTheGameWhileItIsRead) {
  session_->signal(SIGTERM);
  const auto status = ending();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 128 + SIGTERM);
  expectTerminalRestored(*session_);
}

// Ctrl-C typed while the game reads ends the game at once (nothing of the
// title shows, so without the report), as it does under the size notice;
// the reader reads the keys between blocks.
TEST_F(EndlessTitleFile, CtrlCEndsTheGameWhileItIsRead) {
  session_->send("\x03");
  const auto status = ending();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 130);
  EXPECT_EQ(session_->standardError(), "hiddenverse: break\n");
  expectTerminalRestored(*session_);
}

TEST(EveryByteTitle, ShowsTheCodePage437GlyphsOfTheBytes) {
  TempDir dir;
  dir.writeFile("HMX.TXT", everyByteFile());
  PtySession session({dir.path()});
  // Where a byte stands on the screen, 1-based.
  const auto bytes = everyByteRows();
  auto placeOf = [&](char byte) {
    for (std::size_t row = 0; row < 21; ++row) {
      if (const auto column = bytes[row].find(byte); column != std::string::npos) {
        return std::make_pair(static_cast<int>(row) + 1, static_cast<int>(column) + 1);
      }
    }
    return std::make_pair(0, 0);
  };
  ASSERT_TRUE(session.waitUntil([&] { return session.rowText(22).starts_with("←]2;PWNED•←[?1049l"); }, kTitleWait))
      << session.screenText();
  const std::pair<char, char32_t> glyphs[] = {
      {'\x01', U'\u263A'}, {'\x1b', U'\u2190'}, {'\x7f', U'\u2302'}, {'\x82', U'\u00E9'},
      {'\n', U'\u25D9'},   {'\x9b', U'\u00A2'}, {'\xff', U'\u00A0'}, {'~', U'~'},
  };
  for (const auto& [byte, glyph] : glyphs) {
    const auto [row, column] = placeOf(byte);
    ASSERT_GT(row, 0) << "byte " << static_cast<int>(static_cast<unsigned char>(byte));
    EXPECT_EQ(session.cell(row, column).chars[0], static_cast<std::uint32_t>(glyph))
        << "byte " << static_cast<int>(static_cast<unsigned char>(byte)) << " at " << row << "," << column;
  }
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
}

// Ways the terminal goes away while an answer is half typed at the action menu.
struct EndingCase {
  const char* name;
  bool hangUp;               // close the terminal; else send SIGTERM
  bool controllingTerminal;  // the kernel then also sends SIGHUP
  int status;
  std::string_view message;
};

const EndingCase kEndingCases[] = {
    {"Sigterm", false, true, 128 + SIGTERM, "hiddenverse: ended by signal TERM\n"},
    {"HangUp", true, true, 128 + SIGHUP, "hiddenverse: terminal hung up\n"},
    {"HangUpOfTheInputOnly", true, false, 128 + SIGHUP, "hiddenverse: terminal hung up\n"},
};

// Names a case in test failures.
void PrintTo(const EndingCase& test, std::ostream* out) { *out << test.name; }

class EndDuringAnAnswer : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndDuringAnAnswer, EndsAtOnceWithoutSpinning) {
  const EndingCase& test = GetParam();
  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
  SessionOptions options{dir.path()};
  options.controllingTerminal = test.controllingTerminal;
  PtySession session(options);
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  session.send("b");
  ASSERT_TRUE(session.waitForTextAt(20, 43, "b ")) << session.screenText();

  const auto cpuBefore = session.cpuTimeSoFar();
  ASSERT_TRUE(cpuBefore);
  if (test.hangUp) {
    session.hangUp();
  } else {
    session.signal(SIGTERM);
  }
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << "still running";
  expectExit(session, status, test.status, test.message);
  // Ending takes a moment of processor time, not a spin of many.
  EXPECT_LT(status->cpuTime - *cpuBefore, 1s)
      << "before " << cpuBefore->count() << " us, at the end " << status->cpuTime.count() << " us";
  if (!test.hangUp) expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndDuringAnAnswer, ::testing::ValuesIn(kEndingCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace hv::e2e
