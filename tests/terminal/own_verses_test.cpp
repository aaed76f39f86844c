// Tests of reading the player's verse file: what each kind of file that
// cannot be played says on standard error, a good file's verses, and the
// file name made safe for a terminal.
#include "terminal/own_verses.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace hv {
namespace {

using test::TempDir;

constexpr std::string_view kTwoVerses =
    "# Memory verses, spring term\n"
    "John 3:16 | For God so loved the world | that he gave his only begotten Son\n"
    "Psalm 23:1 | The Lord is my shepherd I shall not want\n";

TEST(OwnVerses, AGoodFileGivesItsVersesAndNoRefusal) {
  TempDir dir;
  dir.writeFile("class.txt", kTwoVerses);
  const OwnVerses own = readOwnVerses((dir.path() / "class.txt").string());
  EXPECT_EQ(own.refusal, "");
  ASSERT_EQ(own.reading.verses.verses().size(), 2u);
  EXPECT_EQ(own.reading.verses.verses()[1].reference, "Psalm 23:1");
}

TEST(OwnVerses, AFileWithFaultsListsThemUnderTheNameAsGiven) {
  TempDir dir;
  dir.writeFile("class.txt", "John 3:16 | For God, so loved\n\nno bar here\n");
  const std::string name = (dir.path() / "class.txt").string();
  EXPECT_EQ(readOwnVerses(name).refusal,
            name + ":1: line 1 of the verse holds \",\" at column 20, not a letter, blank or apostrophe\n" + name +
                ":3: no \"|\" between the reference and the verse\n");
}

// The largest file is read whole; one byte more is refused before parsing.
TEST(ReadRegularFile, TakesTheLargestAndRefusesOneByteMore) {
  TempDir dir;
  dir.writeFile("largest", std::string(kLargestVerseFile, 'x'));
  dir.writeFile("larger", std::string(kLargestVerseFile + 1, 'x'));
  const FileBytes largest = readRegularFile((dir.path() / "largest").string(), kLargestVerseFile);
  EXPECT_EQ(largest.error, "");
  EXPECT_EQ(largest.bytes.size(), kLargestVerseFile);
  const FileBytes larger = readRegularFile((dir.path() / "larger").string(), kLargestVerseFile);
  EXPECT_EQ(larger.error, "File too large (at most 4 MiB)");
  EXPECT_EQ(larger.bytes, "");
  EXPECT_EQ(readRegularFile((dir.path() / "larger").string(), 1000).error, "File too large (at most 1000 bytes)");
}

// Files that cannot be played, each with the reason standard error gives.
struct RefusedCase {
  const char* name;
  // Makes the file in `dir` and returns its path.
  std::string (*make)(const TempDir& dir);
  std::string reason;
};

void PrintTo(const RefusedCase& test, std::ostream* out) { *out << test.name; }

const RefusedCase kRefused[] = {
    {"Missing", [](const TempDir& dir) { return (dir.path() / "none.txt").string(); }, "No such file or directory"},
    {"AFolder", [](const TempDir& dir) { return dir.path().string(); }, "Bad file mode (not a regular file)"},
    {"ADevice", [](const TempDir&) { return std::string("/dev/null"); }, "Bad file mode (not a regular file)"},
    // A FIFO without a writer: refused at once, the open does not wait.
    {"AFifo",
     [](const TempDir& dir) {
       const std::string path = (dir.path() / "fifo").string();
       EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
       return path;
     },
     "Bad file mode (not a regular file)"},
    {"InAFileThatIsNoFolder",
     [](const TempDir& dir) {
       dir.writeFile("plain", "x");
       return (dir.path() / "plain" / "class.txt").string();
     },
     "Not a directory"},
    {"TooLarge",
     [](const TempDir& dir) {
       dir.writeFile("big.txt", std::string(kLargestVerseFile + 1, '#'));
       return (dir.path() / "big.txt").string();
     },
     "File too large (at most 4 MiB)"},
};

class RefusedFile : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFile, SaysTheSystemsReason) {
  TempDir dir;
  const std::string path = GetParam().make(dir);
  const OwnVerses own = readOwnVerses(path);
  EXPECT_EQ(own.refusal, "hiddenverse: " + path + ": " + GetParam().reason + "\n");
  EXPECT_TRUE(own.reading.verses.verses().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFile, testing::ValuesIn(kRefused),
                         [](const auto& test) { return std::string(test.param.name); });

// Root reads any file, so the case needs another user.
TEST(OwnVerses, AnUnreadableFileSaysPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
  TempDir dir;
  dir.writeFile("class.txt", kTwoVerses);
  const std::string path = (dir.path() / "class.txt").string();
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  EXPECT_EQ(readOwnVerses(path).refusal, "hiddenverse: " + path + ": Permission denied\n");
}

TEST(PrintableFileName, WritesControlsAsHexAndKeepsTheRest) {
  EXPECT_EQ(printableFileName("Mis versos/español.txt"), "Mis versos/español.txt");
  EXPECT_EQ(printableFileName("a\x1b[2Jb\nc\x7f"), "a\\x1B[2Jb\\x0Ac\\x7F");
  // U+009B, the one-byte CSI of some terminals, in UTF-8; U+00A0 stays.
  EXPECT_EQ(printableFileName("x\xc2\x9by\xc2\xa0"), "x\\xC2\\x9By\xc2\xa0");
  // A lone C2 at the end, no character at all, is passed on.
  EXPECT_EQ(printableFileName("z\xc2"), "z\xc2");
}

}  // namespace
}  // namespace hv
