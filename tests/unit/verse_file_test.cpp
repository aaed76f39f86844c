// Tests of the verse-file reader: each rule broken alone with its message,
// the valid edges of each rule, the largest file and one verse too many, and
// the fault list as the player sees it.
#include "verses/verse_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv {

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace, so it must stay in hv itself. Without it a failed comparison would show a fault in
// GoogleTest's fallback form instead of as "2: the reference is empty".
void PrintTo(const VerseFault& fault, std::ostream* out) { *out << fault.line << ": " << fault.what; }

namespace {

// A verse as the game holds it, in code page 437.
struct Verse {
  // Owned copies, so a Verse stays valid after the reading it was taken from is moved or
  // destroyed.
  std::string reference, line1, line2;
  bool operator==(const Verse&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Verse& v) {
  return out << '{' << v.reference << " | " << v.line1 << " | " << v.line2 << '}';
}

// Turns the list of a reading into plain values in the same order, so one EXPECT_EQ checks the
// count, the order and the text together.
std::vector<Verse> versesOf(const VerseFileReading& reading) {
  std::vector<Verse> verses;
  for (const VerseRecord& r : reading.verses.verses()) {
    verses.push_back({std::string(r.reference), std::string(r.line1), std::string(r.line2)});
  }
  return verses;
}

// Adds nothing between the pieces, so a piece that is to become lines of a file must bring its own
// "\n". Zero times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// 52 and 53 characters.
const std::string k52 = "Faith without works is dead and hope without love is";
// Exactly one character over the limit. It is built from k52, which must stand above it: strings
// at namespace scope are initialised from top to bottom within a file.
const std::string k53 = k52 + "s";

struct FaultCase {
  // Becomes the end of the test's name through nameOf, so it must be unique among the cases and
  // made of letters, digits or underscores.
  const char* rule;
  std::string file;
  std::vector<VerseFault> faults;
};

// Has no state of its own; it exists to tie the FaultCase parameter to the TEST_P below.
class BrokenRule : public testing::TestWithParam<FaultCase> {};

TEST_P(BrokenRule, IsRefusedWithItsMessage) {
  const FaultCase& c = GetParam();
  const VerseFileReading reading = readVerseFile(c.file);
  // Compares line numbers, wording and order, so a second fault reported for the same mistake
  // fails the case too.
  EXPECT_EQ(reading.faults, c.faults);
  // The count is kept apart from the list because the list is capped while the count goes on. With
  // the few faults here the two must agree.
  EXPECT_EQ(reading.faultCount, c.faults.size());
  EXPECT_FALSE(reading.ok());
  EXPECT_TRUE(reading.verses.verses().empty());
}

// GoogleTest calls this for each parameter to name its test, giving for example
// Cases/BrokenRule.IsRefusedWithItsMessage/NoBar. A name that is repeated or holds a blank or
// punctuation stops the test program when the tests are registered.
std::string nameOf(const testing::TestParamInfo<FaultCase>& info) { return info.param.rule; }

// Each file is valid but for one rule; a good verse stands before the broken one.
const std::string kGood = "John 11:35 | Jesus wept\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BrokenRule, testing::Values(
    FaultCase{"LineOneTooLong", kGood + "Ref 1:1 | " + k53 + "\n",
              {{2, "line 1 of the verse has 53 characters; at most 52 fit"}}},
    FaultCase{"LineTwoTooLong", kGood + "Ref 1:1 | Faith | " + k53 + "\n",
              {{2, "line 2 of the verse has 53 characters; at most 52 fit"}}},
    FaultCase{"ReferenceTooLong", kGood + "1 Thessalonians 12:14 | Pray without ceasing\n",
              {{2, "the reference has 21 characters; at most 20 fit"}}},
    FaultCase{"Punctuation", kGood + "John 3:16 | For God so loved, the world\n",
              {{2, "line 1 of the verse holds \",\" at column 29, not a letter, blank or apostrophe"}}},
    FaultCase{"SeveralWrongCharacters", kGood + "Romanos 8:31 | Pues qué diremos á esto? Si Dios, 1\n",
              {{2, "line 1 of the verse holds \"?\" at column 39, not a letter, blank or apostrophe, "
                   "and 2 more characters that may not stand in a verse"}}},
    FaultCase{"ADigitInTheVerse", kGood + "Gen 1:1 | In the beginning | day 1\n",
              {{2, "line 2 of the verse holds \"1\" at column 34, not a letter, blank or apostrophe"}}},
    FaultCase{"ALetterTheScreenCannotShow", kGood + "Jn 1:1 | Kezdetben vala az Ige ő\n",
              {{2, "line 1 of the verse holds \"ő\" at column 32, which the screen cannot show"}}},
    FaultCase{"ACapitalCodePage437Lacks", kGood + "Gn 1:1 | Ángel del Señor\n",
              {{2, "line 1 of the verse holds \"Á\" at column 10, which the screen cannot show"}}},
    FaultCase{"AGreekLetter", kGood + "Ap 1:8 | Yo soy el α\n",
              {{2, "line 1 of the verse holds \"α\" at column 20, not a letter, blank or apostrophe"}}},
    FaultCase{"ATabInsideTheVerse", kGood + "Jn 1:1 | In the\tbeginning\n",
              {{2, "line 1 of the verse holds U+0009 at column 16, not a letter, blank or apostrophe"}}},
    FaultCase{"ALoneCarriageReturn", kGood + "Jn 1:1 | In the\rbeginning\n",
              {{2, "line 1 of the verse holds U+000D at column 16, not a letter, blank or apostrophe"}}},
    FaultCase{"ANoBreakSpace", kGood + "Jn 1:1 | In the\u00A0beginning\n",
              {{2, "line 1 of the verse holds U+00A0 at column 16, not a letter, blank or apostrophe"}}},
    FaultCase{"AnAccentNoLetterTakes", kGood + "Jn 1:1 | Xx\u0301 beginning\n",
              {{2, "line 1 of the verse holds U+0301 at column 11, which the screen cannot show"}}},
    FaultCase{"TwoBlanksBetweenWords", kGood + "Jn 1:1 | In the  beginning\n",
              {{2, "line 1 of the verse has two blanks in a row at column 16"}}},
    FaultCase{"PunctuationInTheReference", kGood + "John 3.16 | For God so loved the world\n",
              {{2, "the reference holds \".\" at column 7, not a letter, digit, blank or colon"}}},
    FaultCase{"NoBar", kGood + "John 3:16 For God so loved the world\n",
              {{2, "no \"|\" between the reference and the verse"}}},
    FaultCase{"TooManyFields", kGood + "John 3:16 | For God | so loved | the world\n",
              {{2, "3 \"|\" in the line; at most 2 fit: reference | line 1 | line 2"}}},
    FaultCase{"EmptyReference", kGood + " | For God so loved the world\n", {{2, "the reference is empty"}}},
    FaultCase{"EmptyLineOne", kGood + "John 3:16 |  | the world\n", {{2, "line 1 of the verse is empty"}}},
    FaultCase{"EmptyLineTwo", kGood + "John 3:16 | For God so loved |\n", {{2, "line 2 of the verse is empty"}}},
    FaultCase{"Latin1", kGood + "Jn 1:1 | Caf\xE9 au lait\n",
              {{2, "column 13 is not UTF-8 (byte 0xE9); save the file as UTF-8"}}},
    FaultCase{"ASequenceCutShort", kGood + "Jn 1:1 | Caf\xC3", {{2, "column 13 is not UTF-8 (byte 0xC3); save the file as UTF-8"}}},
    FaultCase{"AStrayContinuationByte", kGood + "Jn 1:1 | \x80", {{2, "column 10 is not UTF-8 (byte 0x80); save the file as UTF-8"}}},
    FaultCase{"ALeadByteBeforeAnotherLead", kGood + "Jn 1:1 | Caf\xC3\xC3\xA9 au lait\n",
              {{2, "column 13 is not UTF-8 (byte 0xC3); save the file as UTF-8"}}},
    FaultCase{"ALeadByteBeforeABlank", kGood + "Jn 1:1 | Caf\xC3 au lait\n",
              {{2, "column 13 is not UTF-8 (byte 0xC3); save the file as UTF-8"}}},
    FaultCase{"AContinuationByteTooMany", kGood + "Jn 1:1 | Caf\xC3\xA9\xA9 au lait\n",
              {{2, "column 14 is not UTF-8 (byte 0xA9); save the file as UTF-8"}}},
    FaultCase{"TheTypographicApostropheInTheReference", kGood + "Jn 1\u20191 | Thy word\n",
              {{2, "the reference holds \"\u2019\" at column 5, which the screen cannot show"}}},
    FaultCase{"TwoBlanksInALineWithTheTypographicApostrophe", kGood + "Ex 20:17 | thy  neighbor\u2019s house\n",
              {{2, "line 1 of the verse has two blanks in a row at column 15"}}},
    FaultCase{"AnOverlongForm", kGood + "Jn 1:1 | \xC1\xA1", {{2, "column 10 is not UTF-8 (byte 0xC1); save the file as UTF-8"}}},
    FaultCase{"ASurrogate", kGood + "Jn 1:1 | \xED\xA0\x80", {{2, "column 10 is not UTF-8 (byte 0xED); save the file as UTF-8"}}},
    FaultCase{"BeyondUnicode", kGood + "Jn 1:1 | \xF4\x90\x80\x80", {{2, "column 10 is not UTF-8 (byte 0xF4); save the file as UTF-8"}}},
    FaultCase{"NotUtf8InAComment", "# Caf\xE9\n" + kGood, {{1, "column 6 is not UTF-8 (byte 0xE9); save the file as UTF-8"}}},
    FaultCase{"AnEmptyFile", "", {{0, "the file holds no verse"}}},
    FaultCase{"OnlyCommentsAndBlankLines", "# Memory verses\n\n   \n\t\n", {{0, "the file holds no verse"}}},
    FaultCase{"OneVerseTooMany", repeated(kGood, kMostVerses + 1),
              {{kMostVerses + 1, "verse 10001: a file holds at most 10000 verses"}}}),
    nameOf);
// clang-format on

TEST(VerseFile, ReportsEveryFaultOfALineAndOfTheFileInLineOrder) {
  const VerseFileReading reading = readVerseFile(
      "Jn 1.1 | In the  beginning, | \n"
      "\n"
      "Jn 1:2 | The same was in the beginning with God\n"
      "Jn 1:3 | All things were made by him and without him was not any thing made that was made\n");
  const std::vector<VerseFault> expected = {
      {1, "the reference holds \".\" at column 5, not a letter, digit, blank or colon"},
      {1, "line 1 of the verse holds \",\" at column 27, not a letter, blank or apostrophe"},
      {1, "line 1 of the verse has two blanks in a row at column 16"},
      {1, "line 2 of the verse is empty"},
      {4, "line 1 of the verse has 80 characters; at most 52 fit"},
  };
  EXPECT_EQ(reading.faults, expected);
}

struct ValidCase {
  // Names the test through edgeOf and is bound by the same limits as the rule of a FaultCase.
  const char* edge;
  std::string file;
  // What the reader must give: the file is UTF-8, these strings are code page 437, so an é of two
  // bytes becomes the single byte 0x82. A verse with one line has an empty line2.
  std::vector<Verse> verses;
};

class ValidEdge : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidEdge, IsRead) {
  const ValidCase& c = GetParam();
  const VerseFileReading reading = readVerseFile(c.file);
  // If a valid file is refused, the fault list is printed with the failure and tells which rule
  // was wrongly applied.
  EXPECT_TRUE(reading.ok()) << describeFaults("verses.txt", reading);
  // Checked even after a failure above, since EXPECT does not end the test; a refused file then
  // shows up here as an empty list as well.
  EXPECT_EQ(versesOf(reading), c.verses);
}

// Does for ValidCase what nameOf does for FaultCase; the two parameter types need a function each.
std::string edgeOf(const testing::TestParamInfo<ValidCase>& info) { return info.param.edge; }

// In code page 437: é 130, É 144, á 160, ñ 164, Ñ 165, ü 129, Ü 154, ç 135, ß 225.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ValidEdge, testing::Values(
    ValidCase{"TheIssuesExample",
              "# Memory verses, spring term\n"
              "John 3:16 | For God so loved the world | that he gave his only begotten Son\n"
              "Psalm 23:1 | The Lord is my shepherd I shall not want\n",
              {{"John 3:16", "For God so loved the world", "that he gave his only begotten Son"},
               {"Psalm 23:1", "The Lord is my shepherd I shall not want", ""}}},
    ValidCase{"FiftyTwoCharactersOnBothLines", "Ref 1:1 | " + k52 + " | " + k52 + "\n", {{"Ref 1:1", k52, k52}}},
    ValidCase{"TwentyCharacterReference", "2 Thessalonians 2:14 | Stand fast\n", {{"2 Thessalonians 2:14", "Stand fast", ""}}},
    ValidCase{"OneCharacterFields", "A|b|c", {{"A", "b", "c"}}},
    ValidCase{"CrLfAndNoLineEndAtTheEnd", "Jn 11:35 | Jesus wept\r\nJn 1:1 | In the | beginning\r\nJn 1:2 | With God",
              {{"Jn 11:35", "Jesus wept", ""}, {"Jn 1:1", "In the", "beginning"}, {"Jn 1:2", "With God", ""}}},
    ValidCase{"CommentsBlankLinesAndBlanksAroundFields",
              "\n# one\n  # two\r\n\t\n   Jn 11:35\t|   Jesus wept  \t\n#Jn 1:1 | skipped\n",
              {{"Jn 11:35", "Jesus wept", ""}}},
    ValidCase{"AccentedLettersInBothCases", "Génesis 1:1 | Él dijo Señor Ñu | über Ülm ça Ça ß\n",
              {{"G\x82nesis 1:1", "\x90l dijo Se\xA4or \xA5u", "\x81" "ber \x9Alm \x87" "a \x80" "a \xE1"}}},
    ValidCase{"OneCaseLettersAndTheApostrophe", "Éxodo 20:17 | á í ó ú à è ì ò ù â ê î ô û ë ï ÿ neighbor's\n",
              {{"\x90xodo 20:17",
                "\xA0 \xA1 \xA2 \xA3 \x85 \x8A \x8D \x95 \x97 \x83 \x88 \x8C \x93 \x96 \x89 \x8B \x98 neighbor's", ""}}},
    ValidCase{"AccentsWrittenAsCombiningMarks", "Ge\u0301nesis 1:1 | Sen\u0303or | E\u0301l\n",
              {{"G\x82nesis 1:1", "Se\xA4or", "\x90l"}}},
    ValidCase{"TheTypographicApostrophe", "Ex 20:17 | thy neighbor\u2019s house\n", {{"Ex 20:17", "thy neighbor's house", ""}}},
    ValidCase{"AByteOrderMark", "\xEF\xBB\xBFJn 11:35 | Jesus wept\n", {{"Jn 11:35", "Jesus wept", ""}}},
    ValidCase{"UnusualReferences", "Proverbs 25: 21 | If thy enemy\n 1 Jn  4:8::  | God is love\n",
              {{"Proverbs 25: 21", "If thy enemy", ""}, {"1 Jn  4:8::", "God is love", ""}}}),
    edgeOf);
// clang-format on

TEST(VerseFile, ReadsTheLargestCountOfVerses) {
  // Exactly kMostVerses lines, the last count that is accepted. The OneVerseTooMany case above
  // covers the other side of the limit with one line more.
  const VerseFileReading reading =
      readVerseFile(repeated("Lucas 1:37 | Porque ninguna cosa es imposible para Dios\n", kMostVerses));
  // An ASSERT, as is the next, because the test must stop here on failure: back() on an empty list
  // is undefined behaviour.
  ASSERT_TRUE(reading.ok());
  ASSERT_EQ(reading.verses.verses().size(), kMostVerses);
  // Looking at the last verse shows that the text is still right at the far end of the largest
  // list.
  EXPECT_EQ(reading.verses.verses().back().line1, "Porque ninguna cosa es imposible para Dios");
}

// A list short enough for the string's own buffer still holds after a move.
TEST(VerseFile, TheVersesOutliveAMoveOfTheList) {
  // Three bytes fit in the buffer inside a std::string in the common libraries. Moving such a
  // string copies its characters to a new address, so views into the old object would dangle,
  // whereas a long string usually hands over its heap block and would hide the mistake.
  VerseFileReading reading = readVerseFile("A|b");
  // Covers construction by move; the assignment below covers the other way a list changes hands.
  const VerseFileReading moved = std::move(reading);
  VerseList list;
  // The reading is a temporary that is gone at the end of this statement, so the list must hold
  // its text itself for the checks below to read it.
  list = readVerseFile("C|d|e").verses;
  EXPECT_EQ(versesOf(moved), (std::vector<Verse>{{"A", "b", ""}}));
  // Ends the test before the index below could reach into an empty list.
  ASSERT_EQ(list.verses().size(), 1u);
  EXPECT_EQ(list.verses()[0].line2, "e");
}

TEST(VerseFile, TheFaultListShowsTwentyFaultsThenCountsTheRest) {
  std::string file;
  // The digit after "Verse" is the mistake, as digits may stand only in a reference. Each of the
  // 25 lines thus gives exactly one fault, also from 10 on, where two digits are wrong.
  for (int n = 1; n <= 25; ++n) file += "Ref " + std::to_string(n) + " | Verse " + std::to_string(n) + "\n";
  const VerseFileReading reading = readVerseFile(file);
  // The count covers all 25 faults although the list below stops at kFaultsListed, which is how
  // describeFaults can tell how many it leaves out.
  EXPECT_EQ(reading.faultCount, 25u);
  EXPECT_EQ(reading.faults.size(), kFaultsListed);
  std::string expected;
  for (int n = 1; n <= 20; ++n) {
    // Only the first wrong character is quoted, hence the first digit of n. Its column is 14 plus
    // the number of digits in n, as n also stands in the reference: in "Ref 7 | Verse 7" the digit
    // is at column 15, in "Ref 12 | Verse 12" the 1 is at column 16.
    expected += "my verses.txt:" + std::to_string(n) + ": line 1 of the verse holds \"" +
                std::to_string(n).substr(0, 1) + "\" at column " + std::to_string(std::to_string(n).size() + 14) +
                ", not a letter, blank or apostrophe";
    // From 10 on the second digit is wrong as well and is added to the same message, with
    // "character" in the singular for one.
    if (n >= 10) expected += ", and 1 more character that may not stand in a verse";
    expected += "\n";
  }
  // 25 faults less the 20 shown. This closing line carries neither the file's name nor a line
  // number.
  expected += "and 5 more\n";
  EXPECT_EQ(describeFaults("my verses.txt", reading), expected);

  EXPECT_EQ(describeFaults("empty.txt", readVerseFile("")), "empty.txt: the file holds no verse\n");
  // Without faults the text is empty, with no heading or line end.
  EXPECT_EQ(describeFaults("good.txt", readVerseFile("A | b")), "");
}

}  // namespace
}  // namespace hv
