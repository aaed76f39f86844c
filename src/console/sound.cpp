// The sound operations of the game: tones, tunes, the bell and the pause.
// Every wait of these operations is a deadline computed from the schedule
// and handed to the console; the audio output only sounds what is scheduled.
#include "console/sound.h"

#include <cmath>
#include <optional>
#include <vector>

#include "console/console.h"

namespace hv {

namespace {

constexpr double kLowestFrequency = 37;
constexpr double kHighestFrequency = 32767;
constexpr double kLongestTicks = 65535;
constexpr const char* kIllegalFunctionCall = "Illegal function call";

// Pauses longer than this wait for a key alone: their deadline would not fit the clock.
constexpr double kLongestTimedPauseTicks = 1e9;

}  // namespace

Sound::Sound(Console& console, AudioOutput& output) : console_(console), output_(output) {}

Sound::~Sound() { cutOff(); }

void Sound::playTone(double frequencyHz, double durationTicks) {
  console_.checkTraps();
  if (!(frequencyHz >= kLowestFrequency && frequencyHz <= kHighestFrequency) ||
      !(durationTicks >= 0 && durationTicks <= kLongestTicks)) {
    console_.reportFatalError(kIllegalFunctionCall, "playTone");
  }
  const std::uint32_t units = toneUnits(durationTicks);
  if (units == 0) {
    return;
  }
  waitFor(schedule_.settledAt(console_.now()));
  append(SoundElement{static_cast<int>(std::lround(frequencyHz)), units});
}

void Sound::playMusic(std::string_view notation) {
  console_.checkTraps();
  const std::optional<std::vector<SoundElement>> tune = parseMusic(notation, octave_);
  if (!tune) {
    console_.reportFatalError(kIllegalFunctionCall, "playMusic");
  }
  for (const SoundElement& element : *tune) {
    while (schedule_.queued(console_.now()) >= kQueueCapacity) {
      waitFor(schedule_.roomAt(console_.now()));
    }
    append(element);
  }
  waitFor(schedule_.settledAt(console_.now()));
}

void Sound::ringBell() {
  console_.checkTraps();
  ringEditorBell();
}

void Sound::pauseSeconds(double seconds) {
  console_.checkTraps();
  if (!(seconds >= 1) || seconds != std::floor(seconds)) {
    console_.reportFatalError(kIllegalFunctionCall, "pauseSeconds");
  }
  // Keys typed before the pause, even those the terminal still holds, must not end it.
  console_.readWaitingInput();
  const Time start = console_.now();
  const double ticks = 18 * seconds + std::round(seconds / 5);
  std::optional<Time> deadline;
  if (ticks <= kLongestTimedPauseTicks) {
    deadline = start + static_cast<long long>(ticks) * kTick;
  }
  console_.waitUntil(deadline, [&] { return console_.keyArrivedSince(start) || console_.f1Pending(); });
}

void Sound::ringEditorBell() {
  waitFor(schedule_.idleAt(console_.now()));
  console_.bell();
}

void Sound::cutOff() {
  schedule_.clear();
  output_.cutOff();
}

void Sound::append(const SoundElement& element) {
  const Time now = console_.now();
  schedule_.discardEnded(now);
  const SoundSchedule::Entry& entry = schedule_.append(element, now);
  output_.schedule(entry.element, entry.start);
}

void Sound::waitFor(Time deadline) {
  console_.waitUntil(deadline, [] { return false; });
}

}  // namespace hv
