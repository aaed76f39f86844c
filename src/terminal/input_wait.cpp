// The terminal's wait in poll(). Each pass blocks first and reads the input
// when poll() says it is readable: the terminal reads its input dry each
// time (ncurses reads a byte at a time, and gives back whatever it took
// before it reports nothing), so nothing waits that poll() cannot see but a
// resize, which interrupts the poll, and a stop asked from outside, which
// comes through the signal descriptor; the input is read after either. The
// resize signal is held back outside the wait and let through by the wait's
// own signal mask (ppoll, or pselect where there is none), so one that came while the game was busy
// interrupts the next wait at once rather than slipping in before it. What
// keeps a broken descriptor from turning the wait into a spin:
// - the signal descriptor readable yet empty, or failing, is no longer polled;
// - the timer failing, or going off before the clock says the deadline has
//   come, is replaced by poll()'s own time-out;
// - the input readable with no byte waiting is its end (a terminal that hung
//   up), and so is an input that twice in a row polls readable yet gives
//   nothing where the number of waiting bytes cannot be asked.
#include "terminal/input_wait.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "terminal/signals.h"
#include "terminal/system/deadline_timer.h"
#include "terminal/system/masked_poll.h"

namespace hv {

namespace {

// How many passes in a row the input may poll readable and yet give nothing
// before it counts as ended, where the bytes waiting cannot be counted.
constexpr int kEmptyReadsForHangUp = 2;

}  // namespace

InputWait::InputWait(int inputFd, int wakeFd, const Clock& clock, const sigset_t* waitMask)
    : inputFd_(inputFd), wakeFd_(wakeFd), clock_(clock), waitMask_(waitMask), timerFd_(system::openDeadlineTimer()) {}

InputWait::~InputWait() {
  if (timerFd_ >= 0) close(timerFd_);
}

InputWait::Outcome InputWait::wait(std::optional<Time> deadline, const std::function<bool()>& readInput) {
  int emptyReads = 0;
  for (;;) {
    // One that waits in the signal descriptor ends the poll below at once.
    if (signalRecordedSoFar() != 0) return Outcome::Signal;

    int timeoutMs = -1;
    bool timerArmed = false;
    if (deadline) {
      const Duration left = *deadline - clock_.now();
      if (left <= Duration::zero()) {
        timeoutMs = 0;  // only what is waiting already
      } else {
        timerArmed = armTimer(*deadline);
        if (!timerArmed) {
          // Rounded up, so the wait never ends before the deadline and spins.
          const auto ms = (left.count() + 999'999) / 1'000'000;
          timeoutMs = static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
        }
      }
    }
    pollfd fds[3] = {{inputFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {timerArmed ? timerFd_ : -1, POLLIN, 0}};
    const int ready = block(fds, timeoutMs);
    if (ready < 0) {
      if (errno != EINTR) return Outcome::HungUp;
      // A resize (SIGWINCH): the terminal tells it as input that poll() cannot see.
      if (readInput()) return Outcome::Input;
      continue;
    }
    if (ready == 0) return Outcome::Deadline;

    if (fds[2].revents != 0) {
      const bool readable = system::takeDeadlineTimer(timerFd_);
      if (clock_.now() >= *deadline) return Outcome::Deadline;
      if (readable || errno != EAGAIN) {
        // Gone off early or broken: from now on poll()'s time-out keeps the deadline.
        close(timerFd_);
        timerFd_ = -1;
      }
    }
    if (fds[1].revents != 0) {
      if (!drainWakeFd()) wakeFd_ = -1;
      // What came may be for the terminal to act on (a stop asked from outside).
      if (signalRecordedSoFar() == 0 && readInput()) return Outcome::Input;
    }

    const short inputEvents = fds[0].revents;
    if ((inputEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      readInput();
      return Outcome::HungUp;
    }
    if ((inputEvents & POLLIN) != 0) {
      int waiting = 0;
      // Readable with nothing to read: the end of the input.
      if (ioctl(inputFd_, FIONREAD, &waiting) == 0 && waiting == 0) return Outcome::HungUp;
      if (readInput()) return Outcome::Input;
      if (++emptyReads >= kEmptyReadsForHangUp) return Outcome::HungUp;
    }
  }
}

int InputWait::block(pollfd* fds, int timeoutMs) {
  if (waitMask_ == nullptr) return poll(fds, 3, timeoutMs);
  // The mask changes for the wait alone, at once with the wait (a signal
  // held back until now interrupts it).
  return system::pollWithMask(fds, 3, timeoutMs, waitMask_);
}

bool InputWait::armTimer(Time deadline) {
  if (timerFd_ < 0) return false;
  // The deadline is an absolute time of the timer's clock, CLOCK_MONOTONIC.
  return system::setDeadlineTimer(timerFd_, deadline.time_since_epoch());
}

bool InputWait::drainWakeFd() { return takeWaitingSignals(wakeFd_); }

}  // namespace hv
