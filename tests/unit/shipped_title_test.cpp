// Tests of the title file the game ships: the title shows 22 lines, so the
// file holds exactly 22, each on one row of plain printable characters, and
// nothing it says is left unshown.
#include <gtest/gtest.h>

#include <string>

#include "console/title_file.h"

namespace hv {
namespace {

TEST(ShippedTitle, ShowsAllOfItselfOnTheTwentyTwoRowsOfTheTitle) {
  TitleFile file;
  ASSERT_TRUE(file.open(HIDDENVERSE_SHIPPED_TITLE)) << file.error();
  std::string line;
  for (int number = 1; number <= 22; ++number) {
    ASSERT_EQ(file.readLine(line), TitleFile::Status::Ok) << "line " << number;
    // Shorter than the row, so no line wraps onto the next.
    EXPECT_LT(line.size(), 80u) << "line " << number;
    for (const char c : line)
      EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << number << ": byte " << static_cast<int>(c);
  }
  EXPECT_EQ(file.readLine(line), TitleFile::Status::EndOfFile) << "a 23rd line is never shown: " << line;
}

}  // namespace
}  // namespace hv
