// Time as the game sees it: a monotonic clock behind an interface, so the
// program runs on the steady clock and the tests on a simulated one that only
// moves while the game waits. An instant (Time) and a length (Duration) are
// types of their own: an instant and a length give an instant, two instants
// give a length, and adding two instants does not compile.
#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

namespace hv {

class Clock {
 public:
  // The clock's types as std::chrono names them. The instants are this
  // interface's own, so they never mix with those of another clock.
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;

  virtual ~Clock() = default;
  virtual time_point now() const = 0;
};

using Duration = Clock::duration;
using Time = Clock::time_point;  // an instant, counted from the clock's own epoch

// One tick of the PC timer, 65536 / 1193182 s: the unit of the pause.
inline constexpr Duration kTick{54'925'439};

// The program's clock: std::chrono::steady_clock, whose epoch (CLOCK_MONOTONIC's)
// the game's instants keep, so the terminal's deadline timer can be set to them.
class SteadyClock final : public Clock {
 public:
  Time now() const override {
    return Time{std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch())};
  }
};

}  // namespace hv
