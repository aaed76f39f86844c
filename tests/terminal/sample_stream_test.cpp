// The player's stream of samples: a tone's square wave fades in and out over
// 0.5 ms at its edges, so no note clicks, rendering in pieces gives the
// same samples as in one go, and skipping to a moment drops every sample
// due before it.
#include "terminal/sound/sample_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace hv {
namespace {

std::vector<std::int16_t> renderAll(SampleStream& stream, std::size_t piece) {
  std::vector<std::int16_t> samples;
  std::vector<std::int16_t> buffer(piece);
  while (const std::size_t n = stream.render(buffer.data(), buffer.size())) {
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
  }
  return samples;
}

TEST(SampleStream, EveryToneFadesInAndOutOverHalfAMillisecond) {
  SampleStream stream;
  stream.add(SoundElement{1000, 4}, Time{});  // 10 ms, 480 samples
  const std::vector<std::int16_t> samples = renderAll(stream, 4800);
  ASSERT_EQ(samples.size(), 480u);
  const int full = std::abs(samples[240]);
  const std::size_t fade = SampleStream::kFadeFrames;
  EXPECT_EQ(fade, 24u);
  for (std::size_t i = 0; i < fade; ++i) {
    // Rising at the start, falling at the end, below full until the fade is done.
    EXPECT_LT(std::abs(samples[i]), std::abs(samples[i + 1])) << i;
    EXPECT_LT(std::abs(samples[samples.size() - 1 - i]), std::abs(samples[samples.size() - 2 - i])) << i;
  }
  EXPECT_LT(std::abs(samples[0]), full / 20);
  EXPECT_EQ(std::abs(samples[fade]), full);
  EXPECT_GT(samples[0], 0) << "a tone begins on its rising half period";
}

TEST(SampleStream, RenderingInPiecesGivesTheSameSamples) {
  SampleStream whole;
  SampleStream pieces;
  for (SampleStream* stream : {&whole, &pieces}) {
    stream->add(SoundElement{523, 40}, Time{});
    stream->add(SoundElement{0, 10}, Time{} + std::chrono::milliseconds(100));
    stream->add(SoundElement{659, 40}, Time{} + std::chrono::milliseconds(125));
  }
  EXPECT_EQ(renderAll(whole, 100000), renderAll(pieces, 97));
}

// A tone, a silence of 25 ms written as zeros, a tone, and one after a gap
// too long to write: each sample keeps its moment, a render stops at the
// gap, and a skip leaves the rest of a tone as a tone of its own.
TEST(SampleStream, EverySampleKeepsItsMomentAndASkipDropsWhatIsDue) {
  using std::chrono::milliseconds;
  const Time t{std::chrono::seconds(100)};
  SampleStream stream;
  stream.add(SoundElement{1000, 40}, t);                   // 100 ms
  stream.add(SoundElement{0, 10}, t + milliseconds(100));  // 25 ms
  stream.add(SoundElement{500, 40}, t + milliseconds(125));
  stream.add(SoundElement{800, 4}, t + milliseconds(500));
  EXPECT_EQ(stream.position(), t);

  stream.skipTo(t + milliseconds(150));
  EXPECT_EQ(stream.position(), t + milliseconds(150));
  std::vector<std::int16_t> buffer(48000);
  ASSERT_EQ(stream.render(buffer.data(), buffer.size()), 3600u) << "75 ms of the tone, then the gap";
  EXPECT_LT(std::abs(buffer[0]), std::abs(buffer[SampleStream::kFadeFrames])) << "the rest fades in";
  EXPECT_EQ(stream.position(), t + milliseconds(500));

  stream.skipTo(t + milliseconds(600));
  EXPECT_TRUE(stream.empty());
  EXPECT_EQ(stream.position(), std::nullopt);
}

}  // namespace
}  // namespace hv
