// Time as the game sees it: a monotonic clock behind an interface, so the
// program runs on the steady clock and the tests on a simulated one that only
// moves while the game waits.
#pragma once

#include <chrono>

namespace hv {

using Duration = std::chrono::nanoseconds;
using Time = std::chrono::nanoseconds;  // since the clock's own epoch

// One tick of the PC timer, 65536 / 1193182 s: the unit of the pause.
inline constexpr Duration kTick{54'925'439};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Time now() const = 0;
};

// The program's clock: std::chrono::steady_clock.
class SteadyClock final : public Clock {
 public:
  Time now() const override {
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

}  // namespace hv
