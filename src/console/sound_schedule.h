// The sound queue as a schedule: each appended element starts when the one
// before it ends, or when it is appended to an idle queue, so the waiting
// tones, the time left, idle and settled are functions of the clock, and
// every wait of the sound operations becomes a deadline. Pure: it knows no
// console and no device.
#pragma once

#include <cstddef>
#include <deque>

#include "console/clock.h"
#include "console/music.h"

namespace hv {

// The player's step: the element sounding is in its last step when less than this is left of it.
inline constexpr Duration kPlayerStep = std::chrono::microseconds(1000);
// The elements the queue holds at most.
inline constexpr std::size_t kQueueCapacity = 64;

// The sound queue as a schedule of elements with their start and end times.
class SoundSchedule {
 public:
  struct Entry {
    SoundElement element;
    Time start;
    Time end;
  };

  // Appends an element at time `now`; returns its entry.
  const Entry& append(const SoundElement& element, Time now);
  // Forgets elements that ended at or before `now`.
  void discardEnded(Time now);
  // Tone elements that have not started at `now`.
  std::size_t waitingTones(Time now) const;
  // Elements not yet ended at `now` (the queue's occupancy).
  std::size_t queued(Time now) const;
  // What remains of the element sounding at `now`; zero when idle.
  Duration timeLeft(Time now) const;
  // Whether the queue is empty and its last element, silences included, has ended.
  bool idle(Time now) const;
  // At most one waiting tone, and the element sounding, if any, in its last player step.
  bool settled(Time now) const;
  // The first moment at or after `now` when the queue is settled.
  Time settledAt(Time now) const;
  // The first moment at or after `now` when the player is idle.
  Time idleAt(Time now) const;
  // The first moment at or after `now` when the queue has room for one more element.
  Time roomAt(Time now) const;
  // Forgets every element (the cut-off).
  void clear() { entries_.clear(); }

 private:
  std::deque<Entry> entries_;
};

}  // namespace hv
