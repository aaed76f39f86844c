// Tests of the text operations: casing only the letters that have another
// case, the edge cases of the empty text in finding, cutting out beyond the
// end, and overwriting without changing the length.
#include "console/text.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

// é (130) has its capital É (144); ß (225) and á (160) have none.
TEST(Text, CasingChangesOnlyLettersThatHaveAnotherCase) {
  const std::string text = "aZ@[`{09 \x82\x90\xE1\xA0-mixed";
  EXPECT_EQ(upperCase(text), "AZ@[`{09 \x90\x90\xE1\xA0-MIXED");
  EXPECT_EQ(lowerCase(text), "az@[`{09 \x82\x82\xE1\xA0-mixed");
  EXPECT_EQ(upperCase(""), "");
}

TEST(Text, FindText) {
  struct Case {
    const char* text;
    const char* wanted;
    std::size_t position;
  };
  const Case cases[] = {
      {"HELLO", "L", 3}, {"HELLO", "LO", 4}, {"HELLO", "H", 1}, {"HELLO", "x", 0}, {"HELLO", "l", 0},
      {"HELLO", "", 1},  {"", "", 0},        {"", "A", 0},      {"AB", "ABC", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findText(c.text, c.wanted), c.position) << '"' << c.text << "\" \"" << c.wanted << '"';
  }
}

TEST(Text, MidText) {
  EXPECT_EQ(midText("ABCDE", 2, 3), "BCD");
  EXPECT_EQ(midText("ABCDE", 4, 10), "DE");
  EXPECT_EQ(midText("ABCDE", 5, 1), "E");
  EXPECT_EQ(midText("ABCDE", 6, 1), "");
  EXPECT_EQ(midText("ABCDE", 1, 0), "");
  EXPECT_EQ(midText("", 1, 1), "");
}

TEST(Text, OverwriteKeepsTheLength) {
  struct Case {
    const char* target;
    std::size_t start;
    std::size_t count;
    const char* source;
    const char* result;
  };
  const Case cases[] = {
      {"-----", 2, 1, "A", "-A---"},       // one character
      {"-----", 2, 3, "ABCDEF", "-ABC-"},  // count limits
      {"-----", 4, 9, "ABCDEF", "---AB"},  // the target's end limits
      {"-----", 1, 9, "AB", "AB---"},      // the source limits
      {"-----", 5, 1, "Z", "----Z"},       // the last character
      {"-----", 3, 0, "Z", "-----"},       // nothing replaced
  };
  for (const auto& c : cases) {
    std::string target = c.target;
    EXPECT_TRUE(overwriteText(target, c.start, c.count, c.source));
    EXPECT_EQ(target, c.result) << c.start << ' ' << c.count << ' ' << c.source;
  }
}

TEST(Text, OverwriteRefusesAStartOutsideTheTarget) {
  std::string target = "abc";
  EXPECT_FALSE(overwriteText(target, 0, 1, "X"));
  EXPECT_FALSE(overwriteText(target, 4, 1, "X"));
  EXPECT_EQ(target, "abc");
  std::string empty;
  EXPECT_FALSE(overwriteText(empty, 1, 1, "X"));
}

TEST(Text, LengthCountsEveryByte) {
  EXPECT_EQ(textLength(""), 0u);
  EXPECT_EQ(textLength(std::string("a\0b", 3)), 3u);
}

}  // namespace
}  // namespace hv
