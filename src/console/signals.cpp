// The signal record: one volatile number holding the first signal that asked
// the program to end, and a non-blocking self-pipe that wakes the terminal's
// wait when a signal is recorded. The handler does nothing but store the
// number and write one byte, both async-signal-safe.
#include "console/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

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

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile std::sig_atomic_t crashRestoreArmed = 0;
struct termios crashModes {};
char crashReset[256] = {};
std::size_t crashResetLength = 0;

// Hands the terminal back and lets the crash go on: the handler was installed
// with SA_RESETHAND, so raising the signal again takes its default action.
extern "C" void onCrashSignal(int signalNumber) {
  if (crashRestoreArmed != 0) {
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, crashReset, crashResetLength);
    tcsetattr(STDIN_FILENO, TCSANOW, &crashModes);
  }
  raise(signalNumber);
}

}  // namespace

void armCrashRestore(const struct termios& terminalModes, const char* resetSequence) {
  crashModes = terminalModes;
  crashResetLength = std::min(std::strlen(resetSequence), sizeof crashReset);
  std::memcpy(crashReset, resetSequence, crashResetLength);
  struct sigaction action {};
  action.sa_handler = onCrashSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int signalNumber : kCrashSignals) sigaction(signalNumber, &action, nullptr);
  crashRestoreArmed = 1;
}

void disarmCrashRestore() { crashRestoreArmed = 0; }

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
