// The player's stream of samples: a tone's square wave fades in and out over
// 0.5 ms at its edges, so no note clicks, and rendering in pieces gives the
// same samples as in one go.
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

}  // namespace
}  // namespace hv
