// The music notation: note frequencies, note lengths, the length of a tone
// call, and reading tunes, including those that break the notation.
#include "console/music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace hv {
namespace {

struct FrequencyCase {
  int octave;
  int semitone;
  int hz;
};

TEST(MusicFrequency, DividesOctaveSixRoundingHalvesUp) {
  // Semitones count from 0 for C to 11 for B. The note {3, 0} is 4186 / 8 = 523.25, so 523. The
  // note {5, 10} is 7459 / 2 = 3729.5, so 3730.
  const std::vector<FrequencyCase> cases = {
      {3, 0, 523}, {3, 11, 988}, {3, 9, 880},   {3, 6, 740},   {4, 0, 1047}, {4, 2, 1175}, {2, 9, 440},
      {2, 0, 262}, {6, 0, 4186}, {6, 11, 7902}, {5, 10, 3730}, {0, 0, 65},   {0, 11, 123}, {1, 1, 139},
  };
  for (const FrequencyCase& c : cases) {
    EXPECT_EQ(noteFrequency(c.octave, c.semitone), c.hz) << "octave " << c.octave << " semitone " << c.semitone;
  }
}

struct PartsCase {
  int tempo;
  int length;
  std::uint32_t tone;
  std::uint32_t silence;
};

// A whole note at tempo 120 is 800 units, and each division drops its fraction. Length 8 has 100
// units: 87.5 gives 87 and 12.5 gives 12, so the parts may add up to less than the note.
TEST(MusicNoteParts, SevenEighthsToneAndOneEighthSilence) {
  const std::vector<PartsCase> cases = {
      {120, 1, 700, 100}, {120, 2, 350, 50}, {120, 4, 175, 25},
      {120, 8, 87, 12},   {120, 64, 10, 1},  {255, 64, 4, 0},  // too short for a silence
      {1500, 64, 1, 0},                                        // a one-unit note still sounds for one unit
  };
  for (const PartsCase& c : cases) {
    const NoteParts parts = noteParts(c.tempo, c.length);
    EXPECT_EQ(parts.toneUnits, c.tone) << "tempo " << c.tempo << " length " << c.length;
    EXPECT_EQ(parts.silenceUnits, c.silence) << "tempo " << c.tempo << " length " << c.length;
  }
}

TEST(MusicRounding, RoundsAsTheStandardLibraryDoes) {
  // 0.49999999999999994 is the largest double below 0.5, and adding 0.5 to it gives 1.0, so
  // rounding by floor(x + 0.5) would fail here. From 4503599627370496 (2 to the 52nd) on, doubles
  // have no fraction.
  for (const double value : {0.0, -0.0, 0.49999999999999994, 0.5, 1.5, 2.5, -0.5, -1.5, -2.4999, 65535.5,
                             4503599627370495.5, 4503599627370496.0, 1e300, -1e300, 36.6, 1e-310}) {
    const double rounded = roundHalfAway(value);
    EXPECT_EQ(rounded, std::round(value)) << value;
    // 0.0 and -0.0 compare equal, so only the sign bit tells whether -0.0 kept its sign.
    EXPECT_EQ(std::signbit(rounded), std::signbit(std::round(value))) << value;
  }
  // NaN is not equal even to itself and so cannot go through the loop.
  EXPECT_TRUE(std::isnan(roundHalfAway(std::nan(""))));
}

TEST(MusicToneUnits, RoundsTicksTimesTwentyTwoAndCaps) {
  EXPECT_EQ(toneUnits(3), 66u);
  EXPECT_EQ(toneUnits(10), 220u);
  EXPECT_EQ(toneUnits(15), 330u);
  EXPECT_EQ(toneUnits(0), 0u);
  EXPECT_EQ(toneUnits(0.01), 0u);  // 0.22 units
  EXPECT_EQ(toneUnits(0.03), 1u);  // 0.66 units
  // 2978.8 * 22 is 65533.6, which rounds to 65534; 2978.9 * 22 is 65535.8, which would round to
  // 65536 and is capped at 65535.
  EXPECT_EQ(toneUnits(2978.8), 65534u);
  EXPECT_EQ(toneUnits(2978.9), 65535u);
  EXPECT_EQ(toneUnits(65535), 65535u);
}

TEST(MusicParse, WorkedExampleOfTheWinTune) {
  int octave = 4;
  const auto tune = parseMusic("O4D4D2O3B4", octave);
  ASSERT_TRUE(tune);
  // Each note gives two elements, its tone and then a silence with frequency 0. D4 is a quarter
  // note of 200 units: 175 and 25.
  const std::vector<SoundElement> expected = {{1175, 175}, {0, 25}, {1175, 350}, {0, 50}, {988, 175}, {0, 25}};
  EXPECT_EQ(*tune, expected);
  // The last octave set in the tune is written back to the caller.
  EXPECT_EQ(octave, 3);
}

TEST(MusicParse, SharpsAndDefaultLength) {
  int octave = 3;
  const auto tune = parseMusic("F+4CC0C+A+16", octave);
  ASSERT_TRUE(tune);
  // A note without a length, like one with length 0, is a quarter note. A+16 has 50 units: 43 of
  // tone and 6 of silence.
  const std::vector<SoundElement> expected = {{740, 175}, {0, 25},    {523, 175}, {0, 25},   {523, 175},
                                              {0, 25},    {554, 175}, {0, 25},    {932, 43}, {0, 6}};
  EXPECT_EQ(*tune, expected);
}

TEST(MusicParse, TheGameTunesLastElevenAndTwelveSeconds) {
  const auto totalUnits = [](const std::vector<SoundElement>& elements) {
    std::uint32_t units = 0;
    for (const SoundElement& e : elements) {
      units += e.units;
    }
    return units;
  };
  int octave = 4;
  const auto intro = parseMusic("O3E4G4B4B4B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2", octave);
  ASSERT_TRUE(intro);
  EXPECT_EQ(intro->size(), 40u);
  // 18 quarter notes of 200 units and 2 half notes of 400 make 4400 units, 11 seconds at 400 units
  // a second.
  EXPECT_EQ(totalUnits(*intro), 4400u);
  const auto win = parseMusic("O4D4D2O3B4B2B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2", octave);
  ASSERT_TRUE(win);
  EXPECT_EQ(win->size(), 40u);
  EXPECT_EQ(totalUnits(*win), 4800u);
}

TEST(MusicParse, OctaveCarriesOverToTheNextTune) {
  int octave = 4;
  ASSERT_TRUE(parseMusic("O2C", octave));
  EXPECT_EQ(octave, 2);
  const auto next = parseMusic("C", octave);
  ASSERT_TRUE(next);
  // 262 is C in octave 2; had the octave fallen back to 4, it would be 1047.
  EXPECT_EQ(next->front().frequencyHz, 262);
}

TEST(MusicParse, RefusesAnythingOutsideTheNotation) {
  const std::vector<std::string> bad = {"B+", "E+",  "O7", "C65", "C100", "X",     "O",  "OX",
                                        "c",  "C 4", " C", "+",   "C++",  "O3C4#", "O-1"};
  for (const std::string& notation : bad) {
    int octave = 5;
    // The valid "O2" in front changes the octave before the fault is met. The caller's octave must
    // still be 5, so it is written only when the whole tune is good.
    EXPECT_FALSE(parseMusic("O2" + notation, octave)) << notation;
    EXPECT_EQ(octave, 5) << notation;
  }
}

TEST(MusicParse, LongestLengthAndEmptyTune) {
  int octave = 4;
  const auto shortest = parseMusic("C64", octave);
  ASSERT_TRUE(shortest);
  EXPECT_EQ(shortest->front(), (SoundElement{1047, 10}));
  const auto empty = parseMusic("", octave);
  // An empty notation is a tune with no elements, not a refusal.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace hv
