// A descriptor that polls readable at a deadline of CLOCK_MONOTONIC, to the
// microsecond (timerfd), where the system has one; elsewhere none, and the
// wait keeps its deadline by poll()'s own time-out.
#pragma once

#include <chrono>
#include <cstdint>

namespace hv::system {

// A non-blocking, close-on-exec timer descriptor, or -1 (none on this system,
// or no descriptor left).
int openDeadlineTimer();

// Sets the timer `fd` to go off at `sinceEpoch` of CLOCK_MONOTONIC; whether it could.
bool setDeadlineTimer(int fd, std::chrono::nanoseconds sinceEpoch);

// Takes a timer that went off: whether it had gone off (false with errno
// EAGAIN when it has not yet).
bool takeDeadlineTimer(int fd);

}  // namespace hv::system
