// The samples the player writes: the elements it was given, in order, as one
// stream of mono 16-bit samples at 48 kHz. A tone is a square wave that
// begins on its rising half period and fades in and out over 0.5 ms, against
// clicks; a silence is zeros, and so is a short gap (up to 40 ms) between an
// element and the one before it, so the device's own clock keeps a tune in
// time. A longer gap is not written: the device plays out and waits.
//
// Every sample keeps its moment on the game's clock, so a player that fell
// behind (it was stopped, or starved of the processor) skips what it should
// have played by now and goes on in time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/clock.h"
#include "console/music.h"

namespace hv {

class SampleStream {
 public:
  static constexpr unsigned kRate = 48000;
  // The frames at each edge of a tone that fade in or out: 0.5 ms.
  static constexpr std::uint32_t kFadeFrames = 24;

  // How long `frames` samples sound.
  static Duration framesLength(std::uint64_t frames) {
    return Duration{static_cast<Duration::rep>(frames * 1'000'000'000 / kRate)};
  }

  // Appends an element that starts at `start`.
  void add(const SoundElement& element, Time start);
  // Renders the next samples into `samples`, at most `space` of them; how
  // many. One call never renders across a gap that is not written, so the
  // samples it gives follow each other from position() on.
  std::size_t render(std::int16_t* samples, std::size_t space);
  // The moment the next sample to render should sound at; none when empty.
  std::optional<Time> position() const;
  // Drops every sample that should have sounded before `moment`. What is
  // left of a tone sounding then is a tone of its own, faded in as any.
  void skipTo(Time moment);
  // Whether nothing is left to render.
  bool empty() const { return pieces_.empty(); }
  // Forgets everything appended (a cut-off, a closed device): the next
  // element starts a stream of its own, with no gap before it.
  void clear();

 private:
  // A run of samples: a tone, a silence, or a gap written as silence.
  struct Piece {
    int frequencyHz;       // 0 for zeros
    std::uint64_t frames;  // its length
    std::uint64_t done;    // frames rendered so far
    Time start;            // the moment its first frame sounds at
    bool afterBreak;       // it does not follow the piece before it (a gap not written)
  };

  std::deque<Piece> pieces_;
  std::optional<Time> end_;  // where the last element appended ends
};

}  // namespace hv
