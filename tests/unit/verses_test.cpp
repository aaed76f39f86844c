// Tests of the verse catalogue's properties and of the draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "verses/verse_catalogue.h"
#include "verses/verse_random.h"

namespace hv {
namespace {

bool onlyLettersAndSingleBlanks(std::string_view line, bool apostropheAllowed) {
  // The test for an empty line must come first, since front() and back() are undefined on an empty
  // view.
  if (line.empty() || line.front() == ' ' || line.back() == ' ') return false;
  if (line.find("  ") != std::string_view::npos) return false;
  for (const char c : line) {
    // Plain ASCII ranges, so the answer depends on no locale and an accented letter counts as
    // wrong.
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && c != ' ' && !(apostropheAllowed && c == '\'')) return false;
  }
  return true;
}

TEST(VerseCatalogue, HoldsOneHundredVersesOfTheExpectedShape) {
  int oneLine = 0;
  for (int n = 1; n <= kVerseCount; ++n) {
    // Entries are numbered from 1 and the array from 0: entry 40 is verseCatalogue[39].
    const VerseRecord& verse = verseCatalogue[static_cast<std::size_t>(n - 1)];
    // Adds the entry's number to any failure below, which would otherwise not tell which turn of
    // the loop it came from.
    SCOPED_TRACE("entry " + std::to_string(n));
    EXPECT_GE(verse.line1.size(), 14u);
    EXPECT_LE(verse.line1.size(), 52u);
    // Entry 40 alone may hold an apostrophe, for "neighbor's"; in any other entry it is an error.
    EXPECT_TRUE(onlyLettersAndSingleBlanks(verse.line1, n == 40));
    if (verse.line2.empty()) {
      ++oneLine;
    } else {
      EXPECT_GE(verse.line2.size(), 4u);
      EXPECT_LE(verse.line2.size(), 51u);
      EXPECT_TRUE(onlyLettersAndSingleBlanks(verse.line2, false));
    }
    EXPECT_GE(verse.reference.size(), 8u);
    EXPECT_LE(verse.reference.size(), 20u);
    // Exactly one colon parts chapter and verse, also in "Proverbs 25: 21" with its blank.
    EXPECT_EQ(std::count(verse.reference.begin(), verse.reference.end(), ':'), 1);
  }
  EXPECT_EQ(oneLine, 51);
}

TEST(VerseCatalogue, KeepsItsUnusualEntriesVerbatim) {
  EXPECT_EQ(verseCatalogue[0].line1, "Faith without works is dead");
  EXPECT_EQ(verseCatalogue[0].reference, "James 2:20");
  EXPECT_EQ(verseCatalogue[39].line1, "Thou shalt not covet thy neighbor's house");
  EXPECT_EQ(verseCatalogue[65].reference, "Psalms 46:8");
  EXPECT_EQ(verseCatalogue[79].reference, "Proverbs 25: 21");
  EXPECT_EQ(verseCatalogue[25].line1.size(), 52u);
  EXPECT_EQ(verseCatalogue[63].line2.size(), 51u);
  EXPECT_EQ(verseCatalogue[24].reference, "2 Thessalonians 2:14");
  EXPECT_EQ(verseCatalogue[99].reference, "1 Timothy 4:8");
  // Three references are shared by two entries holding different parts of one verse.
  using Entries = std::pair<std::size_t, std::size_t>;
  // The pairs hold entry numbers, not indexes, hence the "- 1" below.
  for (const auto& [a, b] : {Entries{18, 19}, Entries{31, 32}, Entries{52, 53}}) {
    EXPECT_EQ(verseCatalogue[a - 1].reference, verseCatalogue[b - 1].reference);
    EXPECT_NE(verseCatalogue[a - 1].line1, verseCatalogue[b - 1].line1);
  }
  std::set<std::string_view> references;
  for (const VerseRecord& verse : verseCatalogue) references.insert(verse.reference);
  // 100 entries less the three repeated references above, so no other two entries share one.
  EXPECT_EQ(references.size(), 97u);
}

TEST(VerseDraw, MapsTheWholeRangeOfFractionsOntoEntriesOneToOneHundred) {
  EXPECT_EQ(verseNumberFor(0.0, 100), 1);
  EXPECT_EQ(verseNumberFor(std::nextafter(1.0, 0.0), 100), 100);
  // The values fit the whole part of fraction times count, plus 1: 0.01 * 100 is 1, which gives
  // entry 2, and the next smaller double still gives entry 1.
  EXPECT_EQ(verseNumberFor(0.01, 100), 2);
  EXPECT_EQ(verseNumberFor(std::nextafter(0.01, 0.0), 100), 1);
  EXPECT_EQ(verseNumberFor(0.995, 100), 100);
}

// A verse file's list of 1 to 10,000 verses: the same rule, scaled to the count.
TEST(VerseDraw, ScalesToTheCountOfAList) {
  // The largest double below 1. Its product with the count must not round up to the count, or the
  // number would be one past the last entry.
  const double highest = std::nextafter(1.0, 0.0);
  for (const std::size_t count : {1u, 3u, 30u, 4096u, 9999u, 10000u}) {
    EXPECT_EQ(verseNumberFor(0.0, count), 1) << count;
    EXPECT_EQ(verseNumberFor(highest, count), static_cast<int>(count)) << count;
  }
  // The double nearest to 1/3 lies slightly below it, but its product with 3 rounds to 1.0, so
  // this is the first fraction that gives entry 2.
  EXPECT_EQ(verseNumberFor(1.0 / 3.0, 3), 2);
  EXPECT_EQ(verseNumberFor(std::nextafter(1.0 / 3.0, 0.0), 3), 1);
  EXPECT_EQ(verseNumberFor(0.5, 10000), 5001);
}

class FixedTime final : public TimeOfDay {
 public:
  // Set by the test while a VerseRandom is already using this clock, so a new value must take
  // effect at the next reseeding.
  double seconds = 0;
  double secondsSinceMidnight() const override { return seconds; }
};

TEST(VerseDraw, IsReseededFromTheTimeOfDayAndStaysInRange) {
  FixedTime time;
  VerseRandom random(time);
  time.seconds = 45296.78;  // 12:34:56.78
  random.randomSeedFromClock();
  const double first = random.randomFraction();
  // The same time must give the same fraction again, although a number was drawn in between:
  // seeding replaces the state and does not mix into it.
  random.randomSeedFromClock();
  EXPECT_EQ(random.randomFraction(), first);
  // One hundredth of a second later is enough to change the draw.
  time.seconds = 45296.79;
  random.randomSeedFromClock();
  EXPECT_NE(random.randomFraction(), first);

  // Every entry can be drawn, each about as often as the others.
  std::array<int, kVerseCount> counts{};
  for (int i = 0; i < 20000; ++i) {
    // Steps of a hundredth of a second from 0 to 199.99, with one draw after each seeding. The
    // times are fixed, so the counts are the same in every run.
    time.seconds = i / 100.0;
    random.randomSeedFromClock();
    const double r = random.randomFraction();
    // These two must be ASSERTs: a fraction outside the range could give an index outside counts.
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    ++counts[static_cast<std::size_t>(verseNumberFor(r, kVerseCount) - 1)];
  }
  // 20000 draws over 100 entries make 200 each on average. The bounds lie 70 to either side, about
  // five standard deviations of an even draw.
  for (const int count : counts) {
    EXPECT_GT(count, 130);
    EXPECT_LT(count, 270);
  }
}

}  // namespace
}  // namespace hv
