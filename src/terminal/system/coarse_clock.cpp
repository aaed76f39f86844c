/*
 * Folds one clock_gettime reading into a single nanosecond count.
 */
#include "terminal/system/coarse_clock.h"

#include <time.h>

#include "terminal/system/features.h"

namespace hv::system {

long long coarseNowNs() {
#if HIDDENVERSE_HAVE_CLOCK_MONOTONIC_COARSE
  constexpr clockid_t kClock = CLOCK_MONOTONIC_COARSE;
#else
  constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
  timespec now{};
  clock_gettime(kClock, &now);
  // The cast comes first so a 32-bit time_t cannot overflow in the product.
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace hv::system
