// The signal record: one volatile number holding the first signal that asked
// the program to end, and a non-blocking self-pipe that wakes the terminal's
// wait when a signal is recorded. The handler does nothing but store the
// number and write one byte, both async-signal-safe.
#include "console/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace hv {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

volatile std::sig_atomic_t recordedSignal = 0;
// The pipe's ends, set once before any handler is installed.
volatile std::sig_atomic_t wakeReadFd = -1;
volatile std::sig_atomic_t wakeWriteFd = -1;

// Stores the signal number (the first one wins) and wakes the waiting terminal.
void storeAndWake(int signalNumber) {
  if (recordedSignal == 0) recordedSignal = signalNumber;
  const int fd = wakeWriteFd;
  if (fd >= 0) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already wakes the reader; a lost byte changes nothing.
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    errno = savedErrno;
  }
}

// The handler for every signal that ends the program.
extern "C" void onEndingSignal(int signalNumber) { storeAndWake(signalNumber); }

// Creates the self-pipe once, both ends close-on-exec and non-blocking.
void createWakePipe() {
  if (wakeReadFd >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeReadFd = fds[0];
  wakeWriteFd = fds[1];
}

}  // namespace

void installSignalHandlers() {
  createWakePipe();
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocked poll returns with EINTR and the wait looks at the record.
  action.sa_flags = 0;
  for (const int signalNumber : kEndingSignals) {
    sigaddset(&action.sa_mask, signalNumber);
  }
  for (const int signalNumber : kEndingSignals) {
    sigaction(signalNumber, &action, nullptr);
  }
}

void recordSignal(int signalNumber) { storeAndWake(signalNumber); }

int pendingSignal() { return recordedSignal; }

void clearPendingSignal() {
  recordedSignal = 0;
  const int fd = wakeReadFd;
  if (fd < 0) return;
  char buffer[64];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

int signalWakeFd() { return wakeReadFd; }

}  // namespace hv
