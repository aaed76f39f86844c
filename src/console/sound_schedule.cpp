// The sound schedule: start and end times of the queued elements, and the
// moments at which the queue is settled, idle or has room.
#include "console/sound_schedule.h"

#include <algorithm>
#include <vector>

#include "console/audio_output.h"

namespace hv {

namespace {

// The length of an element on the clock.
Duration elementLength(const SoundElement& element) { return element.units * kMusicUnit; }

}  // namespace

const SoundSchedule::Entry& SoundSchedule::append(const SoundElement& element, Time now) {
  Time start = now;
  if (!entries_.empty()) start = std::max(start, entries_.back().end);
  entries_.push_back(Entry{element, start, start + elementLength(element)});
  return entries_.back();
}

void SoundSchedule::discardEnded(Time now) {
  while (!entries_.empty() && entries_.front().end <= now) {
    entries_.pop_front();
  }
}

std::size_t SoundSchedule::waitingTones(Time now) const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const Entry& e) { return e.element.frequencyHz != 0 && e.start > now; }));
}

std::size_t SoundSchedule::queued(Time now) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.end > now; }));
}

Duration SoundSchedule::timeLeft(Time now) const {
  for (const Entry& e : entries_) {
    if (e.start <= now && now < e.end) return e.end - now;
  }
  return Duration::zero();
}

bool SoundSchedule::idle(Time now) const { return entries_.empty() || now >= entries_.back().end; }

bool SoundSchedule::settled(Time now) const { return waitingTones(now) <= 1 && timeLeft(now) < kPlayerStep; }

Time SoundSchedule::settledAt(Time now) const {
  // Waiting tones only fall as time goes on: at most one is left from the
  // start of the second-to-last waiting tone on.
  std::vector<Time> toneStarts;
  for (const Entry& e : entries_) {
    if (e.element.frequencyHz != 0 && e.start > now) toneStarts.push_back(e.start);
  }
  Time t = now;
  if (toneStarts.size() >= 2) t = toneStarts[toneStarts.size() - 2];
  // Then the element sounding at that moment must be in its last player step.
  const Duration left = timeLeft(t);
  if (left >= kPlayerStep) t += left - kPlayerStep + Duration(1);
  return t;
}

Time SoundSchedule::idleAt(Time now) const {
  if (idle(now)) return now;
  return entries_.back().end;
}

Time SoundSchedule::roomAt(Time now) const {
  const std::size_t count = queued(now);
  if (count < kQueueCapacity) return now;
  // Ends are in order: room comes when all but kQueueCapacity - 1 of the queued elements have ended.
  const std::size_t firstQueued = entries_.size() - count;
  return entries_[firstQueued + (count - kQueueCapacity)].end;
}

}  // namespace hv
