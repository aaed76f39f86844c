// The sound queue as a schedule of start and end times, and the sound
// operations of the game built on it: tones, tunes, the bell and the pause.
// Every wait of these operations is a deadline computed from the schedule
// and handed to the console; the audio output only sounds what is scheduled.
#include "console/sound.h"

#include <algorithm>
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

// The length of an element on the clock.
Duration elementLength(const SoundElement& element) {
  return element.units * kMusicUnit;
}

}  // namespace

// --- the schedule ---

const SoundSchedule::Entry& SoundSchedule::append(const SoundElement& element, Time now) {
  Time start = now;
  if (!entries_.empty()) {
    start = std::max(start, entries_.back().end);
  }
  entries_.push_back(Entry{element, start, start + elementLength(element)});
  return entries_.back();
}

void SoundSchedule::discardEnded(Time now) {
  while (!entries_.empty() && entries_.front().end <= now) {
    entries_.pop_front();
  }
}

std::size_t SoundSchedule::waitingTones(Time now) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.element.frequencyHz != 0 && e.start > now;
  }));
}

std::size_t SoundSchedule::queued(Time now) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.end > now; }));
}

Duration SoundSchedule::timeLeft(Time now) const {
  for (const Entry& e : entries_) {
    if (e.start <= now && now < e.end) {
      return e.end - now;
    }
  }
  return Duration::zero();
}

bool SoundSchedule::idle(Time now) const {
  return entries_.empty() || now >= entries_.back().end;
}

bool SoundSchedule::settled(Time now) const {
  return waitingTones(now) <= 1 && timeLeft(now) < kPlayerStep;
}

Time SoundSchedule::settledAt(Time now) const {
  // Waiting tones only fall as time goes on: at most one is left from the
  // start of the second-to-last waiting tone on.
  std::vector<Time> toneStarts;
  for (const Entry& e : entries_) {
    if (e.element.frequencyHz != 0 && e.start > now) {
      toneStarts.push_back(e.start);
    }
  }
  Time t = now;
  if (toneStarts.size() >= 2) {
    t = toneStarts[toneStarts.size() - 2];
  }
  // Then the element sounding at that moment must be in its last player step.
  const Duration left = timeLeft(t);
  if (left >= kPlayerStep) {
    t += left - kPlayerStep + Duration(1);
  }
  return t;
}

Time SoundSchedule::idleAt(Time now) const {
  if (idle(now)) {
    return now;
  }
  return entries_.back().end;
}

Time SoundSchedule::roomAt(Time now) const {
  const std::size_t count = queued(now);
  if (count < kQueueCapacity) {
    return now;
  }
  // Ends are in order: room comes when all but kQueueCapacity - 1 of the queued elements have ended.
  const std::size_t firstQueued = entries_.size() - count;
  return entries_[firstQueued + (count - kQueueCapacity)].end;
}

// --- the operations ---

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
