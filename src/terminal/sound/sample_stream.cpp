// The square wave and the silences of the player's stream, rendered a
// chunk at a time: a piece keeps how far it has been rendered, so a write
// the device takes only in part goes on where it stopped.
#include "terminal/sound/sample_stream.h"

#include <algorithm>

#include "console/audio_output.h"

namespace hv {
namespace {

// The frames of one music unit: 120, which the unit of 2.5 ms gives exactly at this rate.
constexpr auto kFramesPerUnit = static_cast<std::uint32_t>(kMusicUnit * SampleStream::kRate / std::chrono::seconds(1));
static_assert(kMusicUnit * SampleStream::kRate % std::chrono::seconds(1) == Duration::zero(),
              "a whole number of frames per unit");
constexpr std::int16_t kAmplitude = 9830;                      // 30 % of full scale
constexpr Duration kShortGap = std::chrono::milliseconds(40);  // gaps up to this are written as silence

// One sample of a tone of `frames` samples at `frequencyHz`: a square wave
// that begins each tone on the rising half period, faded in and out.
std::int16_t toneSample(std::uint64_t frame, std::uint64_t frames, int frequencyHz) {
  const std::uint64_t halfPeriods = frame * 2 * static_cast<std::uint64_t>(frequencyHz) / SampleStream::kRate;
  const std::uint64_t edge = std::min(frame, frames - 1 - frame);
  std::int32_t level = kAmplitude;
  if (edge < SampleStream::kFadeFrames) {
    level = static_cast<std::int32_t>(kAmplitude * (edge + 1) / (SampleStream::kFadeFrames + 1));
  }
  return static_cast<std::int16_t>(halfPeriods % 2 == 0 ? level : -level);
}

}  // namespace

void SampleStream::add(const SoundElement& element, Time start) {
  // A stream that has run dry, or a gap too long to write, begins anew at the element's start.
  const bool follows = end_ && start - *end_ <= kShortGap;
  Time at = follows ? std::max(start, *end_) : start;
  if (follows && start > *end_) {
    const auto gap = static_cast<std::uint64_t>((start - *end_).count()) * kRate / 1'000'000'000;
    if (gap > 0) pieces_.push_back({0, gap, 0, *end_, false});
    at = *end_ + framesLength(gap);
  }
  const std::uint64_t frames = std::uint64_t{element.units} * kFramesPerUnit;
  if (frames > 0) pieces_.push_back({element.frequencyHz, frames, 0, at, !follows});
  end_ = std::max(start, end_.value_or(start)) + element.units * kMusicUnit;
}

std::size_t SampleStream::render(std::int16_t* samples, std::size_t space) {
  std::size_t written = 0;
  while (written < space && !pieces_.empty()) {
    Piece& piece = pieces_.front();
    // The samples after a gap not written sound at a moment of their own: the next call renders them.
    if (written > 0 && piece.done == 0 && piece.afterBreak) break;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(space - written, piece.frames - piece.done));
    for (std::size_t i = 0; i < n; ++i) {
      samples[written + i] =
          piece.frequencyHz == 0 ? std::int16_t{0} : toneSample(piece.done + i, piece.frames, piece.frequencyHz);
    }
    written += n;
    piece.done += n;
    if (piece.done == piece.frames) pieces_.pop_front();
  }
  return written;
}

std::optional<Time> SampleStream::position() const {
  if (pieces_.empty()) return std::nullopt;
  const Piece& piece = pieces_.front();
  return piece.start + framesLength(piece.done);
}

void SampleStream::skipTo(Time moment) {
  while (!pieces_.empty()) {
    Piece& piece = pieces_.front();
    if (moment <= piece.start + framesLength(piece.done)) return;
    if (moment >= piece.start + framesLength(piece.frames)) {
      pieces_.pop_front();
      continue;
    }
    // The first frame that sounds at `moment` or later (within the piece, so the product stays small).
    const auto skip = std::min(
        piece.frames, static_cast<std::uint64_t>(((moment - piece.start).count() * std::int64_t{kRate} + 999'999'999) /
                                                 1'000'000'000));
    if (skip == piece.frames) {
      pieces_.pop_front();
      continue;
    }
    // The rest, from that frame on, as a piece of its own.
    piece.start += framesLength(skip);
    piece.frames -= skip;
    piece.done = 0;
    piece.afterBreak = true;
    return;
  }
}

void SampleStream::clear() {
  pieces_.clear();
  end_.reset();
}

}  // namespace hv
