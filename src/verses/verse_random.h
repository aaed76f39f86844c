// The random draw of a verse: a standard generator reseeded from the time of
// day at every puzzle. The time of day comes through an interface so tests
// can choose the verse without touching the program's inputs.
#pragma once

#include <cstddef>
#include <random>

namespace hv {

// Seconds since midnight, with hundredths: hours x 3600 + minutes x 60 + seconds + hundredths / 100.
class TimeOfDay {
 public:
  virtual ~TimeOfDay() = default;
  virtual double secondsSinceMidnight() const = 0;
};

// The system's local time of day.
class SystemTimeOfDay final : public TimeOfDay {
 public:
  double secondsSinceMidnight() const override;
};

class VerseRandom {
 public:
  explicit VerseRandom(const TimeOfDay& timeOfDay) : timeOfDay_(timeOfDay) {}
  virtual ~VerseRandom() = default;

  // Reseeds the generator from the time of day.
  virtual void randomSeedFromClock();
  // The next number r of the generator, 0 <= r < 1, evenly distributed.
  virtual double randomFraction();

 private:
  const TimeOfDay& timeOfDay_;
  std::mt19937_64 generator_;
};

// The entry of a list of `count` verses (1 to 10,000) that a draw r selects:
// floor(r x count) + 1, in double precision, so every r below 1 gives 1 to count.
int verseNumberFor(double r, std::size_t count);

}  // namespace hv
