// The terminal's wait: blocks in poll() on the terminal's input, the signal
// descriptor and a deadline timer together, until input, a recorded signal,
// the deadline or the end of the input. No pass of the wait goes around
// without blocking: a descriptor that keeps reporting readiness without
// giving anything is either not polled again (the signal descriptor, the timer) or
// ends the input as a hang-up (the terminal's input).
#pragma once

#include <poll.h>
#include <signal.h>

#include <functional>
#include <optional>

#include "console/clock.h"

namespace hv {

class InputWait {
 public:
  enum class Outcome {
    Input,     // the input gave something
    Signal,    // a signal is recorded
    Deadline,  // the deadline has passed
    HungUp,    // the input has ended or failed: the terminal is gone
  };

  // Waits on `inputFd` and `wakeFd` (the signal descriptor, or -1) by
  // `clock`, which must count CLOCK_MONOTONIC for the deadline timer, with
  // the signal mask `waitMask` while it blocks (none: the mask as it is),
  // which lets through a signal held back outside the wait.
  InputWait(int inputFd, int wakeFd, const Clock& clock, const sigset_t* waitMask = nullptr);
  ~InputWait();
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;

  // Blocks until `readInput` (which reads the input dry without waiting, and
  // says whether it gave anything) gives something, a signal is recorded,
  // the deadline passes (no deadline: no time limit) or the input ends.
  // `readInput` is called when the input polls readable, after a resize and
  // after a stop signal came. A deadline at or before now only reads what is
  // already waiting.
  Outcome wait(std::optional<Time> deadline, const std::function<bool()>& readInput);

  // Whether the signal descriptor and the deadline timer are still polled.
  bool pollsWakeFd() const { return wakeFd_ >= 0; }
  bool usesTimer() const { return timerFd_ >= 0; }

 private:
  // Blocks in poll() on the three descriptors, with the wait's signal mask.
  int block(pollfd* fds, int timeoutMs);
  // Sets the timer to go off at `deadline`; false where it cannot.
  bool armTimer(Time deadline);
  // Reads the waiting signals into the record; false when the descriptor was readable yet gave nothing.
  bool drainWakeFd();

  int inputFd_;
  int wakeFd_;
  const Clock& clock_;
  const sigset_t* waitMask_;
  // A timer that wakes the wait at its deadline to the microsecond; poll()'s
  // own time-out may run late by a thousandth of its length.
  int timerFd_;
};

}  // namespace hv
