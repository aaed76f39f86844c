// Tests of the title-file reader over small files in a temporary folder: the
// line rules, line ends split across two 64 KiB blocks, and the failures to
// open or read.
#include "console/title_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hv {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

class TitleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hv-title-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(folder_ + "/locked", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }

  // Writes `bytes` to a file in the folder and returns its path.
  std::string write(const std::string& bytes, const std::string& name = "title.txt") {
    std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Every line of a file, up to the end of the file.
  std::vector<std::string> readAll(const std::string& bytes) {
    TitleFile file;
    EXPECT_TRUE(file.open(write(bytes)));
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

  std::string folder_;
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
      {"a\nb\r", {"a\nb"}},                 // a lone line feed stays
      {"a\n\rb\rc", {"a\n\rb", "c"}},       // so does a carriage return right after it
      {"a\n\r\nb\r", {"a\n\r\nb"}},         // that carriage return takes no line feed either
      {"\nx\r\n", {"\nx"}},
      {"a\0b\r\0\nc"s, {"ab", "c"}},        // zero bytes are dropped
      {"\0\0"s, {}},
      {"a\x1A\rb", {"a\x1A", "b"}},        // 0x1A is a character like any other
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
  // A line longer than three blocks comes back whole.
  const std::string longLine(3 * kBlock + 17, 'L');
  EXPECT_EQ(readAll(longLine + "\r\nend"), (Lines{longLine, "end"}));
}

TEST_F(TitleFileTest, MissingFileIsFileNotFound) {
  TitleFile file;
  EXPECT_FALSE(file.open(folder_ + "/HMX.TXT"));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.error(), "File not found");
}

TEST_F(TitleFileTest, DirectoryFailsAtTheFirstRead) {
  TitleFile file;
  ASSERT_TRUE(file.open(folder_));
  std::string line;
  EXPECT_EQ(file.readLine(line), TitleFile::Status::Error);
  EXPECT_EQ(file.error(), "Is a directory");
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
