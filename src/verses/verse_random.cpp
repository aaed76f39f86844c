// The random draw of a verse: the time of day seeds a standard generator at
// every puzzle, and a fraction of it picks one entry of the verse list.
#include "verses/verse_random.h"

#include <cstdint>
#include <cstring>
#include <ctime>

namespace hv {

double SystemTimeOfDay::secondsSinceMidnight() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const long hundredths = now.tv_nsec / 10'000'000;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(hundredths) / 100.0;
}

void VerseRandom::randomSeedFromClock() {
  // The seed is the time of day's own bit pattern, spread over the
  // generator's state by seed_seq, so nearby times give unrelated draws.
  // (memcpy rather than std::bit_cast, which emscripten's library lacks.)
  const double seconds = timeOfDay_.secondsSinceMidnight();
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seconds);
  std::memcpy(&bits, &seconds, sizeof bits);
  std::seed_seq seed{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  generator_.seed(seed);
}

double VerseRandom::randomFraction() {
  // The top 53 bits of the draw make a double in [0, 1) exactly: 1 is never reached.
  return static_cast<double>(generator_() >> 11) * 0x1.0p-53;
}

// r x count is never negative, so dropping its fraction is its floor; below
// 2^53 a product r x count with r < 1 never rounds up to count.
int verseNumberFor(double r, std::size_t count) { return static_cast<int>(r * static_cast<double>(count)) + 1; }

}  // namespace hv
