/*
 * Wraps a kernel timer descriptor that turns readable at an absolute monotonic deadline; where the
 * build lacks timerfd, every call reports failure.
 */
#include "terminal/system/deadline_timer.h"

#include <unistd.h>

#include <cerrno>

#include "terminal/system/features.h"

#if HIDDENVERSE_HAVE_TIMERFD
#include <sys/timerfd.h>
#endif

namespace hv::system {

#if HIDDENVERSE_HAVE_TIMERFD

int openDeadlineTimer() { return timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK); }

bool setDeadlineTimer(int fd, std::chrono::nanoseconds sinceEpoch) {
  itimerspec when{};
  // 1'500'000'000 splits into 1 s and 500'000'000 ns; exactly zero disarms the timer instead of
  // firing it.
  when.it_value.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
  return timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

bool takeDeadlineTimer(int fd) {
  std::uint64_t expirations = 0;
  // Reading resets the count; before expiry the non-blocking read fails, giving false.
  return read(fd, &expirations, sizeof expirations) == sizeof expirations;
}

#else

int openDeadlineTimer() { return -1; }

bool setDeadlineTimer(int, std::chrono::nanoseconds) {
  errno = ENOSYS;
  return false;
}

bool takeDeadlineTimer(int) {
  errno = EBADF;
  return false;
}

#endif

}  // namespace hv::system
