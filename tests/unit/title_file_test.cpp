// Tests of the title-file reader over small files in a temporary folder and
// the same bytes held in memory: the line rules, line ends split across two
// blocks, long lines kept by their last rows, what is not a regular file,
// the failures to open or read, a read stopped between blocks, and the two
// encodings a title file comes in.
#include "console/title_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "support/temp_dir.h"

namespace hv {
namespace {

constexpr std::size_t kBlock = TitleFile::kBlockSize;

class TitleFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A folder a test locked must open again for the folder's removal.
    std::error_code ignored;
    std::filesystem::permissions(folder_ + "/locked", std::filesystem::perms::owner_all, ignored);
  }

  // Writes `bytes` to a file in the folder and returns its path.
  std::string write(const std::string& bytes, const std::string& name = "title.txt") {
    std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Every line of a file, up to the end of the file; the same bytes held in
  // memory give the same lines.
  std::vector<std::string> readAll(const std::string& bytes) {
    TitleFile file;
    EXPECT_TRUE(file.open(write(bytes)));
    std::vector<std::string> lines = readToTheEnd(file);
    const FilesInMemory held{{"HMX.TXT", bytes}};
    TitleFile heldFile;
    heldFile.readFrom(held);
    EXPECT_TRUE(heldFile.open("HMX.TXT"));
    EXPECT_EQ(readToTheEnd(heldFile), lines) << "held in memory";
    return lines;
  }

  static std::vector<std::string> readToTheEnd(TitleFile& file) {
    std::vector<std::string> lines;
    std::string line;
    TitleFile::Status status;
    while ((status = file.readLine(line)) == TitleFile::Status::Ok) {
      lines.push_back(line);
    }
    EXPECT_EQ(status, TitleFile::Status::EndOfFile);
    EXPECT_EQ(file.readLine(line), TitleFile::Status::EndOfFile);
    return lines;
  }

  test::TempDir dir_{"hv-title"};
  const std::string folder_ = dir_.path().string();
};

using Lines = std::vector<std::string>;

TEST_F(TitleFileTest, LineRules) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n", {"a"}},
      {"a\rb", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\nb\r", {"a\nb"}},            // a lone line feed stays
      {"a\n\rb\rc", {"a\n\rb", "c"}},  // so does a carriage return right after it
      {"a\n\r\nb\r", {"a\n\r\nb"}},    // that carriage return takes no line feed either
      {"\nx\r\n", {"\nx"}},
      {"a\0b\r\0\nc"s, {"ab", "c"}},  // zero bytes are dropped
      {"\0\0"s, {}},
      {"a\x1A\rb", {"a\x1A", "b"}},  // 0x1A is a character like any other
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readAll(c.bytes), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TitleFileTest, LineEndsAcrossBlocks) {
  const std::string x(kBlock - 1, 'x');
  // The carriage return ends the first block, its line feed starts the next.
  EXPECT_EQ(readAll(x + "\r\nb"), (Lines{x, "b"}));
  // A lone line feed ends the first block; the carriage return after it stays.
  EXPECT_EQ(readAll(x + "\n\ry\r"), (Lines{x + "\n\ry"}));
  // A carriage return at the start of a block.
  EXPECT_EQ(readAll(x + "x\r\nc"), (Lines{x + "x", "c"}));
  // A line longer than a block, yet short of the longest kept, comes back whole.
  const std::string longLine(TitleFile::kLongestKept - 1, 'L');
  static_assert(TitleFile::kLongestKept > kBlock + 1);
  EXPECT_EQ(readAll(longLine + "\r\nend"), (Lines{longLine, "end"}));
}

// A file that is valid UTF-8 holding a character of more than one byte is
// read as UTF-8, each character as its code page 437 byte or "?"; any other
// file (ASCII alone, code page 437, UTF-8 broken anywhere) as its bytes.
TEST_F(TitleFileTest, UTF8OrCodePage437) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
    Lines lines;
  };
  const std::string block(kBlock - 1, 'a');
  const Case cases[] = {
      {"ascii alone", "PLAIN\r\nTEXT\x7F\x01\r\n", false, {"PLAIN", "TEXT\x7F\x01"}},
      {"accented letters", "CAF\xC3\x89 caf\xC3\xA9\r\n\xC3\xBC\r\n", true, {"CAF\x90 caf\x82", "\x81"}},
      {"box drawing and glyphs",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x98\xBA\xE2\x8C\x82\xCF\x80\r",
       true,
       {"\xC9\xCD\xBB \x01\x7F\xE3"}},
      // U+266A is byte 13, a note in the line and no line end.
      {"the note of byte 13", "\xE2\x99\xAA\r\n", true, {"\x0D"}},
      {"no glyph in the set",
       "\xE2\x80\x9CQUOTED\xE2\x80\x9D \xE2\x80\x94 \xE4\xB8\xAD \xF0\x9F\x98\x80\r",
       true,
       {"?QUOTED? ? ? ?"}},
      {"line rules as ever", "\xC3\xA9\nx\r\r\n\xC3\0\xA9\r"s, true, {"\x82\nx", "", "\x82"}},
      {"a byte-order mark", "\xEF\xBB\xBFTITLE\r", true, {"TITLE"}},
      {"code page 437 accents",
       "caf\x82 \x81"
       "ber\r\n",
       false,
       {"caf\x82 \x81"
        "ber"}},
      {"code page 437 box",
       "\xC9\xCD\xCD\xBB\r\n\xC8\xCD\xCD\xBC\r\n",
       false,
       {"\xC9\xCD\xCD\xBB", "\xC8\xCD\xCD\xBC"}},
      {"utf-8 broken later", "\xC3\xA9\r\n\x82\r\n", false, {"\xC3\xA9", "\x82"}},
      {"an overlong form", "\xC3\xA9\xC0\xAF\r", false, {"\xC3\xA9\xC0\xAF"}},
      {"a surrogate", "\xC3\xA9\xED\xA0\x80\r", false, {"\xC3\xA9\xED\xA0\x80"}},
      {"cut short at the end", "\xC3\xA9\r\n\xC3", false, {"\xC3\xA9", "\xC3"}},
      {"a character across blocks", block + "\xC3\xA9\r", true, {block + "\x82"}},
      {"utf-8 only after the first block",
       block + "a\r\n" + block + "\xE2\x96\x88\r",
       true,
       {block + "a", block + "\xDB"}},
      {"broken only after the first block", "\xC3\xA9" + block + "\xFF\r", false, {"\xC3\xA9" + block + "\xFF"}},
  };
  for (const auto& c : cases) {
    TitleFile file;
    ASSERT_TRUE(file.open(write(c.bytes))) << c.name;
    EXPECT_EQ(file.readsUtf8(), c.utf8) << c.name;
    file.close();
    EXPECT_EQ(readAll(c.bytes), c.lines) << c.name;
  }
}

// Past the bytes that tell the encoding, what is not UTF-8 in a UTF-8 file
// shows as "?"; a long UTF-8 line is cut by its characters and its length
// counts characters.
TEST_F(TitleFileTest, AUTF8FileBeyondTheScanAndItsLongLines) {
  using namespace std::string_literals;
  const std::string zeros(TitleFile::kEncodingScanLength, '\0');
  EXPECT_EQ(readAll("\xC3\xA9\r"s + zeros + "x\xFFy\xC3z\xE2\x94\r\xC3"), (Lines{"\x82", "x?y?z?", "?"}));

  const std::size_t length = TitleFile::kLongestKept + 123;
  std::string line;
  for (std::size_t i = 0; i < length; ++i) line += i % 2 == 0 ? "\xC3\xA9" : "e";
  TitleFile file;
  ASSERT_TRUE(file.open(write(line + "\r\nnext\r")));
  std::string read;
  ASSERT_EQ(file.readLine(read), TitleFile::Status::Ok);
  EXPECT_EQ(file.lineLength(), length);
  EXPECT_EQ((length - read.size()) % 80, 0u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    ASSERT_EQ(read[i], (length - read.size() + i) % 2 == 0 ? '\x82' : 'e') << i;
  }
}

// A longer line keeps its last rows, at least 24 of 80 characters, cut on a
// row boundary of the whole line, so it shows as the whole line would; its
// length is kept.
TEST_F(TitleFileTest, ALongLineKeepsItsLastRows) {
  for (const std::size_t length : {TitleFile::kLongestKept, TitleFile::kLongestKept + 79, std::size_t{50'000'017}}) {
    std::string line(length, ' ');
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('A' + i % 80 % 26 + i / 80 % 2);
    TitleFile file;
    ASSERT_TRUE(file.open(write(line + "\r\nnext\r")));
    std::string read;
    ASSERT_EQ(file.readLine(read), TitleFile::Status::Ok);
    EXPECT_EQ(file.lineLength(), length);
    EXPECT_GE(read.size(), 24u * 80);
    EXPECT_LT(read.size(), TitleFile::kLongestKept);
    EXPECT_EQ((length - read.size()) % 80, 0u) << length;
    EXPECT_EQ(read, line.substr(length - read.size())) << length;
    ASSERT_EQ(file.readLine(read), TitleFile::Status::Ok);
    EXPECT_EQ(read, "next");
    EXPECT_EQ(file.lineLength(), 4u);
  }
}

// What the reader keeps of a long line leaves the screen exactly as the
// whole line does, wherever the cursor stands when it is printed.
TEST_F(TitleFileTest, TheKeptRowsShowAsTheWholeLine) {
  for (const std::size_t length : {std::size_t{6000}, std::size_t{9999}, std::size_t{12'345}}) {
    for (const int column : {1, 2, 41, 80, 81}) {
      std::string line(length, ' ');
      for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<char>(33 + i % 7 + i / 80 % 50);
      TitleFile file;
      ASSERT_TRUE(file.open(write(line + "\r")));
      std::string kept;
      ASSERT_EQ(file.readLine(kept), TitleFile::Status::Ok);
      ASSERT_LT(kept.size(), line.size());
      Screen whole;
      Screen shown;
      for (Screen* screen : {&whole, &shown}) {
        for (int row = 1; row <= 25; ++row) {
          screen->moveCursor(row, 1);
          screen->printText("ROW " + std::to_string(row), false);
        }
        screen->moveCursor(10, column);
      }
      whole.printText(line, true);
      shown.printText(kept, true);
      for (int row = 1; row <= 25; ++row) EXPECT_EQ(shown.rowText(row), whole.rowText(row)) << length << " " << row;
      EXPECT_EQ(shown.cursorRow(), whole.cursorRow());
      EXPECT_EQ(shown.cursorColumn(), whole.cursorColumn());
    }
  }
}

TEST_F(TitleFileTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((folder_ + "/fifo").c_str(), 0600), 0);
  const int writer = open((folder_ + "/fifo").c_str(), O_RDWR | O_NONBLOCK);
  struct Case {
    std::string path;
    std::string error;
  };
  for (const Case& c :
       {Case{"/dev/zero", "Bad file mode"}, Case{folder_ + "/fifo", "Bad file mode"}, Case{folder_, "Bad file mode"}}) {
    TitleFile file;
    EXPECT_FALSE(file.open(c.path)) << c.path;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), c.error) << c.path;
  }
  close(writer);
}

// Asked between blocks, the interruption stops the read of a long line.
TEST_F(TitleFileTest, AnInterruptionStopsTheReadBetweenBlocks) {
  int asked = 0;
  TitleFile file([&] { return ++asked > 3; });
  ASSERT_TRUE(file.open(write(std::string(10 * kBlock, 'x') + "\r")));
  std::string line;
  EXPECT_EQ(file.readLine(line), TitleFile::Status::Interrupted);
  EXPECT_EQ(asked, 4);
  // The open read the first block (to tell the encoding); three more followed.
  EXPECT_EQ(file.lineLength(), 4 * kBlock);
  EXPECT_EQ(file.readLine(line), TitleFile::Status::Interrupted);
}

TEST_F(TitleFileTest, MissingFileIsFileNotFound) {
  TitleFile file;
  EXPECT_FALSE(file.open(folder_ + "/HMX.TXT"));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.error(), "File not found");
}

TEST_F(TitleFileTest, UnreadableFileGivesTheSystemsReason) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads any file";
  }
  std::string path = write("a\r", "locked");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  TitleFile file;
  EXPECT_FALSE(file.open(path));
  EXPECT_EQ(file.error(), "Permission denied");
}

// Files held in memory take the place of the file system: a name they do
// not hold is not found, even where the folder has such a file.
TEST_F(TitleFileTest, FilesInMemoryTakeThePlaceOfTheFileSystem) {
  const FilesInMemory held{{"HMX.TXT", "held\r"}};
  TitleFile file;
  file.readFrom(held);
  EXPECT_FALSE(file.open(write("on disk\r")));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.error(), "File not found");
  ASSERT_TRUE(file.open("HMX.TXT"));
  EXPECT_TRUE(file.isOpen());
  std::string line;
  ASSERT_EQ(file.readLine(line), TitleFile::Status::Ok);
  EXPECT_EQ(line, "held");
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.readLine(line), TitleFile::Status::Error);
  ASSERT_TRUE(file.open("HMX.TXT"));
  ASSERT_EQ(file.readLine(line), TitleFile::Status::Ok);
  EXPECT_EQ(line, "held");
}

TEST_F(TitleFileTest, ReopeningStartsAfresh) {
  TitleFile file;
  ASSERT_TRUE(file.open(write("one\rtwo\r", "first")));
  std::string line;
  ASSERT_EQ(file.readLine(line), TitleFile::Status::Ok);
  EXPECT_EQ(line, "one");
  file.close();
  EXPECT_FALSE(file.isOpen());
  ASSERT_TRUE(file.open(write("three\r", "second")));
  ASSERT_EQ(file.readLine(line), TitleFile::Status::Ok);
  EXPECT_EQ(line, "three");
  EXPECT_EQ(file.readLine(line), TitleFile::Status::EndOfFile);
}

}  // namespace
}  // namespace hv
