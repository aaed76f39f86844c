// The analyser, which judges every captured sound, checked on waves made
// here: tones with gaps, tones back to back, faded ends, low tones, and a
// WAV file whose writer never filled in its sizes.
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "pty_session.h"

namespace hv::audio {
namespace {

// A square wave of the given parts (frequency 0: silence), each tone
// starting on its rising half; `fade` samples faded in and out, as the
// game's generator does against clicks.
Wave render(const std::vector<Expected>& parts, int fade = 0, int rate = 48000) {
  Wave wave{rate, {}};
  for (const Expected& part : parts) {
    // Rounds to the nearest frame: at 48000 Hz, 437.5 ms gives 21000 frames and 2.5 ms gives 120.
    const auto frames = static_cast<std::size_t>(part.lengthMs * rate / 1000.0 + 0.5);
    for (std::size_t i = 0; i < frames; ++i) {
      if (part.frequencyHz == 0) {
        wave.samples.push_back(0);
        continue;
      }
      // Half periods completed since this part began; i restarts with each part, so every tone
      // opens on a positive half. At 1000 Hz and 48000 samples a second, sample 24 is the first
      // negative one.
      const auto halfPeriods = static_cast<std::uint64_t>(static_cast<double>(i) * 2 * part.frequencyHz / rate);
      const std::size_t edge = std::min(i, frames - 1 - i);
      int level = 9830;
      // With a fade of 24 the outermost sample is 9830 / 25 = 393, under the analyser's 5% level
      // of 491.5. Two faded tones back to back thus leave two quiet samples, far fewer than the 12
      // that make a silence.
      if (edge < static_cast<std::size_t>(fade))
        level = static_cast<int>(9830 * (edge + 1) / static_cast<std::size_t>(fade + 1));
      wave.samples.push_back(static_cast<std::int16_t>(halfPeriods % 2 == 0 ? level : -level));
    }
  }
  return wave;
}

struct WaveCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::vector<Expected> parts;
  int fade;
};

class Analyser : public testing::TestWithParam<WaveCase> {};

TEST_P(Analyser, FindsEachToneAndGapToWithinASample) {
  const WaveCase& test = GetParam();
  const auto found = trimmed(segments(render(test.parts, test.fade)));
  // trimmed() drops the silence at both ends, so the expectation must lose it too or the counts
  // differ: NotesWithGaps goes from seven parts to five.
  std::vector<Expected> expected = test.parts;
  while (!expected.empty() && expected.back().frequencyHz == 0) expected.pop_back();
  while (!expected.empty() && expected.front().frequencyHz == 0) expected.erase(expected.begin());
  const Match match = compare(found, expected, 0.05, 0.05);
  EXPECT_TRUE(match.ok()) << match.report << describe(found);
  // ok() does not judge starts, and small length errors could each pass yet add up.
  EXPECT_LT(match.worstStartMs, 0.05) << describe(found);
}

// In LowTonesBackToBack, 75 Hz for 550 ms is 82.5 half periods, so it ends on a positive half and
// the next tone joins without a crossing.
INSTANTIATE_TEST_SUITE_P(
    Waves, Analyser,
    testing::Values(WaveCase{"NotesWithGaps",
                             {{0, 30}, {659, 437.5}, {0, 62.5}, {784, 437.5}, {0, 62.5}, {1047, 875}, {0, 125}},
                             0},
                    WaveCase{"ToneAfterToneFaded", {{800, 165}, {1000, 165}, {1200, 550}, {0, 20}}, 24},
                    WaveCase{"ToneAfterToneSharp", {{800, 165}, {1000, 165}, {1200, 550}}, 0},
                    WaveCase{"LowTonesBackToBack", {{75, 550}, {39, 825}}, 24},
                    WaveCase{"ShortGapBetweenNeighbours", {{988, 437.5}, {0, 2.5}, {1047, 437.5}}, 24},
                    WaveCase{"GapOfAMillisecondBetweenTones", {{800, 165}, {0, 1}, {1000, 165}}, 24}),
    [](const testing::TestParamInfo<WaveCase>& param) { return std::string(param.param.name); });

TEST(Analyser, ReadsAWavFileWhoseSizesWereNeverWritten) {
  const Wave wave = render({{1000, 100}, {0, 50}, {500, 100}});
  e2e::TempDir dir;
  const auto path = dir.path() / "unfinished.wav";
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.put(static_cast<char>(v >> (8 * b)));
  };
  auto put16 = [&](std::uint16_t v) {
    for (int b = 0; b < 2; ++b) out.put(static_cast<char>(v >> (8 * b)));
  };
  out.write("RIFF", 4);
  put32(0);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(48000);
  put32(96000);
  put16(2);
  put16(16);
  out.write("data", 4);
  // A zero size makes readWav take all bytes up to the end of the file.
  put32(0);
  out.write(reinterpret_cast<const char*>(wave.samples.data()), static_cast<std::streamsize>(wave.samples.size() * 2));
  // Flushes the buffered samples before readWav opens the same file.
  out.close();
  const Wave read = readWav(path);
  EXPECT_EQ(read.rate, 48000);
  const auto found = trimmed(segments(read));
  const Match match = compare(found, {{1000, 100}, {0, 50}, {500, 100}}, 0.05, 0.05);
  EXPECT_TRUE(match.ok()) << match.report << describe(found);
}

}  // namespace
}  // namespace hv::audio
