// The signal record: one lock-free atomic number holding the first signal
// that asked the program to end, and a non-blocking self-pipe that wakes the
// terminal's wait when a signal is recorded. The handler does nothing but
// store the number and write one byte, both async-signal-safe, and leaves
// errno as it found it. The crash handler uses only data set up before any
// thread starts, so it is safe in whichever thread the crash happens.
#include "terminal/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace hv {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGPIPE,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free atomic");

std::atomic<int> recordedSignal{0};
// The pipe's ends, set once before any handler is installed.
std::atomic<int> wakeReadFd{-1};
std::atomic<int> wakeWriteFd{-1};

// Stores the signal number (the first one wins) and wakes the waiting terminal.
void storeAndWake(int signalNumber) {
  const int savedErrno = errno;
  int none = 0;
  recordedSignal.compare_exchange_strong(none, signalNumber);
  const int fd = wakeWriteFd.load();
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already wakes the reader; a lost byte changes nothing.
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// The handler for every signal that ends the program.
extern "C" void onEndingSignal(int signalNumber) { storeAndWake(signalNumber); }

// The signals the handler records: the fixed list and the real-time signals.
sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kEndingSignals) sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaddset(&set, signalNumber);
  return set;
}

// Creates the self-pipe once, both ends close-on-exec and non-blocking; 0 or the errno.
int createWakePipe() {
  if (wakeReadFd.load() >= 0) return 0;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
  wakeReadFd = fds[0];
  wakeWriteFd = fds[1];
  return 0;
}

}  // namespace

int installSignalHandlers() {
  const int pipeError = createWakePipe();
  // Once for the run: the handlers never change.
  static bool installed = false;
  if (installed) return pipeError;
  installed = true;
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  // While the handler runs the other ending signals wait, so it never nests.
  action.sa_mask = endingSignals();
  // No SA_RESTART: a blocked poll returns with EINTR and the wait looks at the record.
  action.sa_flags = 0;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&action.sa_mask, signalNumber) == 1) sigaction(signalNumber, &action, nullptr);
  }
  return pipeError;
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  const sigset_t blocked = endingSignals();
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The terminal descriptors among 0, 1 and 2 with the modes they had.
struct SavedModes {
  int fd;
  struct termios modes;
};
SavedModes savedModes[3] = {};
int savedCount = 0;

std::atomic<int> crashRestoreArmed{0};
char crashReset[256] = {};
std::size_t crashResetLength = 0;

// Hands the terminal back and lets the crash go on: the handler was installed
// with SA_RESETHAND, so raising the signal again takes its default action.
extern "C" void onCrashSignal(int signalNumber) {
  if (crashRestoreArmed.exchange(0) != 0) {
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, crashReset, crashResetLength);
    for (int i = 0; i < savedCount; ++i) tcsetattr(savedModes[i].fd, TCSANOW, &savedModes[i].modes);
  }
  raise(signalNumber);
}

}  // namespace

void saveTerminalModes() {
  savedCount = 0;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (tcgetattr(fd, &savedModes[savedCount].modes) == 0) savedModes[savedCount++].fd = fd;
  }
}

void armCrashRestore(const char* resetSequence) {
  crashResetLength = std::min(std::strlen(resetSequence), sizeof crashReset);
  std::memcpy(crashReset, resetSequence, crashResetLength);
  struct sigaction action {};
  action.sa_handler = onCrashSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  for (const int signalNumber : kCrashSignals) sigaction(signalNumber, &action, nullptr);
  crashRestoreArmed = 1;
}

void disarmCrashRestore() { crashRestoreArmed = 0; }

void recordSignal(int signalNumber) { storeAndWake(signalNumber); }

int pendingSignal() { return recordedSignal.load(); }

int signalWakeFd() { return wakeReadFd.load(); }

}  // namespace hv
