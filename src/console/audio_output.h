// Where the scheduled sound goes: the audio output interface, the silent
// output, and the music unit that lengths are counted in. An output only
// sounds what the schedule hands it; nothing it does changes the schedule.
#pragma once

#include "console/clock.h"
#include "console/music.h"

namespace hv {

// The music unit: the length of a sound element is a whole number of them.
inline constexpr Duration kMusicUnit = std::chrono::microseconds(2500);

// Where the scheduled elements are sounded: ALSA in the program, WebAudio in
// the browser, silence where no device opens, a recorder in the tests.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // An element was scheduled to start at `start` (after every element handed over before it).
  virtual void schedule(const SoundElement& element, Time start) = 0;
  // Cuts off whatever is queued or sounding, at once.
  virtual void cutOff() = 0;
  // Hands over what was scheduled since the last call. An output that sends
  // its elements elsewhere may hold them until then; the platform calls this
  // each time before the game waits, so a tune scheduled at once goes in one piece.
  virtual void deliver() {}
};

// An output that sounds nothing; the schedule keeps all timing.
class SilentOutput final : public AudioOutput {
 public:
  void schedule(const SoundElement&, Time) override {}
  void cutOff() override {}
};

}  // namespace hv
