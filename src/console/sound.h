// Tones and music. The queue is a schedule: each element starts when the one
// before it ends, or when it is appended to an idle queue, so the waiting
// tones, the time left, idle and settled are functions of the clock and the
// waits become deadlines for the console. An audio output sounds each
// element as it is scheduled; nothing it does changes the schedule.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

#include "console/clock.h"
#include "console/music.h"

namespace hv {

class Console;

// Music units and the player step.
inline constexpr Duration kMusicUnit = std::chrono::microseconds(2500);
inline constexpr Duration kPlayerStep = std::chrono::microseconds(1000);
inline constexpr std::size_t kQueueCapacity = 64;

// Where the scheduled elements are sounded: ALSA in the program, silence
// where no device opens, a recorder in the tests.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // An element was scheduled to start at `start` (after every element handed over before it).
  virtual void schedule(const SoundElement& element, Time start) = 0;
  // Cuts off whatever is queued or sounding, at once.
  virtual void cutOff() = 0;
};

// An output that sounds nothing; the schedule keeps all timing.
class SilentOutput final : public AudioOutput {
 public:
  void schedule(const SoundElement&, Time) override {}
  void cutOff() override {}
};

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

class Sound {
 public:
  Sound(Console& console, AudioOutput& output);
  ~Sound();

  // A tone of `frequencyHz` (37 to 32767) for `durationTicks` ticks of 55 ms.
  void playTone(double frequencyHz, double durationTicks);
  // Plays a tune in the music notation and returns when the queue is settled.
  void playMusic(std::string_view notation);
  // Waits until the player is idle, then sounds the terminal bell.
  void ringBell();
  // Waits 18 x seconds + round(seconds / 5) ticks, or until a key is pressed.
  void pauseSeconds(double seconds);

  // The bell of the line editor: as ringBell, but not a step boundary.
  void ringEditorBell();
  // Cuts off everything queued or sounding (the end of the program).
  void cutOff();

  const SoundSchedule& schedule() const { return schedule_; }

 private:
  void append(const SoundElement& element);
  void waitFor(Time deadline);  // a wait that F1 does not cut short

  Console& console_;
  AudioOutput& output_;
  SoundSchedule schedule_;
  int octave_ = 4;
};

}  // namespace hv
