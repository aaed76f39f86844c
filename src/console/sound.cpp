// The sound operations of the game: tones, tunes, the bell and the pause.
// Every wait of these operations is a deadline computed from the schedule
// and handed to the console; the audio output only sounds what is scheduled.
#include "console/sound.h"

#include <cmath>
#include <optional>
#include <vector>

#include "console/console_services.h"
#include "console/music.h"

namespace hv {

namespace {

constexpr double kLowestFrequency = 37;
constexpr double kHighestFrequency = 32767;
constexpr double kLongestTicks = 65535;
constexpr const char* kIllegalFunctionCall = "Illegal function call";

// Pauses longer than this wait for a key alone: their deadline would not fit the clock.
constexpr double kLongestTimedPauseTicks = 1e9;

}  // namespace

Sound::Sound(ConsoleServices& services, AudioOutput& output) : services_(services), output_(output) {}

Sound::~Sound() { cutOff(); }

void Sound::playTone(double frequencyHz, double durationTicks) {
  services_.checkTraps();
  if (!(frequencyHz >= kLowestFrequency && frequencyHz <= kHighestFrequency) ||
      !(durationTicks >= 0 && durationTicks <= kLongestTicks)) {
    services_.reportFatalError(kIllegalFunctionCall, "playTone");
  }
  const std::uint32_t units = toneUnits(durationTicks);
  if (units == 0) return;
  services_.waitUntil(schedule_.settledAt(services_.now()), nullptr);
  append(SoundElement{static_cast<int>(roundHalfAway(frequencyHz)), units});
}

void Sound::playMusic(std::string_view notation) {
  services_.checkTraps();
  const std::optional<std::vector<SoundElement>> tune = parseMusic(notation, octave_);
  if (!tune) services_.reportFatalError(kIllegalFunctionCall, "playMusic");
  for (const SoundElement& element : *tune) {
    while (schedule_.queued(services_.now()) >= kQueueCapacity) {
      services_.waitUntil(schedule_.roomAt(services_.now()), nullptr);
    }
    append(element);
  }
  services_.waitUntil(schedule_.settledAt(services_.now()), nullptr);
}

void Sound::ringBell() {
  services_.checkTraps();
  services_.bell();
}

void Sound::pauseSeconds(double seconds) {
  services_.checkTraps();
  if (!(seconds >= 1) || seconds != std::floor(seconds)) {
    services_.reportFatalError(kIllegalFunctionCall, "pauseSeconds");
  }
  // Keys typed before the pause, even those the terminal still holds, must not end it.
  services_.readWaitingKeys();
  const Time start = services_.now();
  const double ticks = 18 * seconds + roundHalfAway(seconds / 5);
  std::optional<Time> deadline;
  if (ticks <= kLongestTimedPauseTicks) deadline = start + static_cast<long long>(ticks) * kTick;
  services_.waitUntil(deadline, [&] { return services_.keyArrivedSince(start) || services_.f1Pending(); });
}

void Sound::cutOff() {
  schedule_.clear();
  services_.setSoundEnd(Time::min());
  output_.cutOff();
}

void Sound::append(const SoundElement& element) {
  const Time now = services_.now();
  schedule_.discardEnded(now);
  const SoundSchedule::Entry& entry = schedule_.append(element, now);
  services_.setSoundEnd(entry.end);
  output_.schedule(entry.element, entry.start);
}

}  // namespace hv
