// The samples the player writes: the elements it was given, in order, as one
// stream of mono 16-bit samples at 48 kHz. A tone is a square wave that
// begins on its rising half period and fades in and out over 0.5 ms, against
// clicks; a silence is zeros, and so is a short gap (up to 40 ms) between an
// element and the one before it, so the device's own clock keeps a tune in
// time. A longer gap is not written: the device plays out and waits.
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

  // Appends an element that starts at `start`.
  void add(const SoundElement& element, Time start);
  // Renders the next samples into `samples`, at most `space` of them; how many.
  std::size_t render(std::int16_t* samples, std::size_t space);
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
  };

  std::deque<Piece> pieces_;
  std::optional<Time> end_;  // where the last element appended ends
};

}  // namespace hv
