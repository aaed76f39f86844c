// Tests of the sample verse file the game ships: it reads without a fault,
// holds thirty verses, and tries the accented letters with a real text: é
// and É, which have two cases in code page 437, and á, which has one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "verses/verse_file.h"

namespace hv {
namespace {

TEST(ShippedVerses, TheSampleFileHoldsThirtyVersesWithoutAFault) {
  std::ifstream in(HIDDENVERSE_SAMPLE_VERSES, std::ios::binary);
  ASSERT_TRUE(in) << HIDDENVERSE_SAMPLE_VERSES;
  std::ostringstream text;
  text << in.rdbuf();
  const VerseFileReading reading = readVerseFile(text.str());
  EXPECT_EQ(describeFaults("reina-valera-1909.txt", reading), "");
  EXPECT_EQ(reading.verses.verses().size(), 30u);

  std::string letters;
  for (const VerseRecord& v : reading.verses.verses()) letters.append(v.line1).append(v.line2);
  EXPECT_NE(letters.find('\x82'), std::string::npos);  // é
  EXPECT_NE(letters.find('\x90'), std::string::npos);  // É
  EXPECT_NE(letters.find('\xA0'), std::string::npos);  // á
}

}  // namespace
}  // namespace hv
