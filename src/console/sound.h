// The sound operations: tones, tunes, the bell and the pause, over the sound
// schedule (console/sound_schedule.h), whose waits become deadlines for the
// console. An audio output (console/audio_output.h) sounds each element as
// it is scheduled; nothing it does changes the schedule.
#pragma once

#include <string_view>

#include "console/audio_output.h"
#include "console/clock.h"
#include "console/sound_schedule.h"

namespace hv {

class ConsoleServices;

class Sound {
 public:
  Sound(ConsoleServices& services, AudioOutput& output);
  ~Sound();

  // A tone of `frequencyHz` (37 to 32767) for `durationTicks` ticks of 55 ms.
  void playTone(double frequencyHz, double durationTicks);
  // Plays a tune in the music notation and returns when the queue is settled.
  void playMusic(std::string_view notation);
  // Waits until the player is idle, then sounds the terminal bell.
  void ringBell();
  // Waits 18 x seconds + round(seconds / 5) ticks, or until a key is pressed.
  void pauseSeconds(double seconds);

  // Cuts off everything queued or sounding (the end of the program).
  void cutOff();

 private:
  // Appends an element to the schedule and hands it to the output.
  void append(const SoundElement& element);

  ConsoleServices& services_;
  AudioOutput& output_;
  SoundSchedule schedule_;
  int octave_ = 4;
};

}  // namespace hv
