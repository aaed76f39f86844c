// The signal record: one lock-free atomic number holding the first signal
// that asked the program to end. The ending signals (and the stop signal) are
// read from a signal descriptor, which wakes the terminal's wait and which is
// looked at now and then outside a wait too. Where the system has signalfd
// they are never delivered to a handler: they stay blocked in the game's one
// thread, which costs a few system calls at start-up where a handler for each
// would cost one apiece. Elsewhere a handler of each writes it into a
// self-pipe, the descriptor then (system/signal_descriptor.h).
#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "terminal/system/coarse_clock.h"
#include "terminal/system/features.h"
#include "terminal/system/signal_descriptor.h"

namespace hv {

namespace {

// Those every system has, then those only some have (Linux's SIGPWR and SIGSTKFLT).
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// How long computing may go on before a signal waiting in the descriptor is
// looked for outside a wait (a long read of the title file, say).
constexpr long long kLookEveryNs = 5'000'000;

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free atomic");

std::atomic<int> recordedSignal{0};
std::atomic<bool> stopAsked{false};
std::atomic<bool> resizeAsked{false};
// The signal descriptor, set once at start-up.
std::atomic<int> signalFd{-1};
std::atomic<long long> lastLookNs{0};
bool stopIgnored = false;
sigset_t ignoredSignals;  // the taken signals that were ignored at start, set once
// The mask the terminal's wait blocks with, set once at start-up.
sigset_t waitMask;
bool waitMaskSet = false;

// Stores the signal number (the first one wins); the stop signal is a request of its own.
void store(int signalNumber) {
  if (signalNumber == SIGTSTP) {
    stopAsked = true;
    return;
  }
  int none = 0;
  recordedSignal.compare_exchange_strong(none, signalNumber);
}

// The handler of SIGINT, SIGTERM and SIGTSTP. Blocked as they are, it never
// runs; it is there so that ncurses, which catches
// these where they are left at their defaults, leaves them alone (and stops
// blocking the stop signal around every screen update).
extern "C" void onTakenSignal(int signalNumber) { store(signalNumber); }

// The handler of SIGWINCH, which runs only inside the terminal's wait (it is
// blocked elsewhere) and interrupts it: it records that the size changed.
extern "C" void onResize(int) { resizeAsked = true; }

// The signals that end the program: the fixed list and the real-time signals.
sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kEndingSignals) sigaddset(&set, signalNumber);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaddset(&set, signalNumber);
#endif
  return set;
}

// The signals the descriptor takes: the ending ones and the stop signal.
sigset_t takenSignals() {
  sigset_t set = endingSignals();
  sigaddset(&set, SIGTSTP);
  return set;
}

// The signals whose action is to be ignored now, read from the kernel's
// account of the process (the SigIgn mask of /proc/self/status, one read
// for all of them); nothing where it cannot be read, or where there is none.
std::optional<sigset_t> ignoredFromProc() {
#if !HIDDENVERSE_HAVE_PROC_SELF
  return std::nullopt;
#endif
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[4096];
  ssize_t got;
  do {
    got = read(fd, text, sizeof text - 1);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got <= 0) return std::nullopt;
  text[got] = '\0';
  const char* line = std::strstr(text, "\nSigIgn:");
  if (line == nullptr) return std::nullopt;
  char* end = nullptr;
  const unsigned long long mask = std::strtoull(line + 8, &end, 16);
  if (end == line + 8) return std::nullopt;
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber = 1; signalNumber <= 64 && signalNumber < NSIG; ++signalNumber) {
    if ((mask >> (signalNumber - 1)) & 1U) sigaddset(&set, signalNumber);
  }
  return set;
}

// Which of `signals` whoever started the game set to be ignored: from the
// process's account where there is one, else asked of each signal.
sigset_t ignoredAmong(const sigset_t& signals) {
  sigset_t ignored;
  sigemptyset(&ignored);
  const std::optional<sigset_t> fromProc = ignoredFromProc();
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&signals, signalNumber) != 1) continue;
    bool isIgnored = false;
    if (fromProc) {
      isIgnored = sigismember(&*fromProc, signalNumber) == 1;
    } else {
      struct sigaction current {};
      isIgnored = sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    }
    if (isIgnored) sigaddset(&ignored, signalNumber);
  }
  return ignored;
}

}  // namespace

int installSignalHandlers() {
  // Once for the run: the handlers never change.
  static bool installed = false;
  static int error = 0;
  if (installed) return error;
  installed = true;
  // A signal ignored at start stays ignored, as whoever started the game
  // asked (nohup, a shell's background job): it is neither blocked nor
  // read. An ignored stop signal also means nobody would continue the game.
  sigset_t taken = takenSignals();
  const sigset_t ignored = ignoredAmong(taken);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&ignored, signalNumber) == 1) sigdelset(&taken, signalNumber);
  }
  ignoredSignals = ignored;
  stopIgnored = sigismember(&ignored, SIGTSTP) == 1;
  struct sigaction action {};
  action.sa_handler = onTakenSignal;
  action.sa_mask = taken;
  action.sa_flags = 0;
  // Blocked before the descriptor exists, so nothing comes in between.
  // SIGWINCH is blocked too, with a handler of its own that records the
  // resize (ncurses then leaves it alone): the terminal's wait lets it
  // through, so one that comes while the game is busy is held for the next
  // wait instead of slipping in before the wait blocks.
  sigset_t blocked = taken;
  sigaddset(&blocked, SIGWINCH);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &blocked, &before);
  const int fd = system::openSignalDescriptor(taken);
  if (fd < 0) {
    error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return error;
  }
  signalFd = fd;
  waitMask = blocked;
  sigdelset(&waitMask, SIGWINCH);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (sigismember(&before, signalNumber) == 1 && signalNumber != SIGWINCH) sigaddset(&waitMask, signalNumber);
  }
  lastLookNs = system::coarseNowNs();
  if (system::signalsComeThroughHandlers()) {
    // The self-pipe's handlers have them now (ncurses leaves handled ones
    // alone), and they run wherever the game is, so they are let through.
    sigprocmask(SIG_UNBLOCK, &taken, nullptr);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
      if (sigismember(&taken, signalNumber) == 1) sigdelset(&waitMask, signalNumber);
    }
  } else {
    for (const int signalNumber : {SIGTSTP, SIGINT, SIGTERM}) {
      if (sigismember(&taken, signalNumber) == 1) sigaction(signalNumber, &action, nullptr);
    }
  }
  waitMaskSet = true;
  struct sigaction resize {};
  resize.sa_handler = onResize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
  return 0;
}

bool takeWaitingSignals(int fd) { return system::readSignals(fd, store); }

void recordSignal(int signalNumber) { store(signalNumber); }

int pendingSignal() {
  if (const int recorded = recordedSignal.load(); recorded != 0) return recorded;
  const int fd = signalFd.load();
  if (fd >= 0) {
    const long long now = system::coarseNowNs();
    if (now - lastLookNs.load() >= kLookEveryNs) {
      lastLookNs = now;
      takeWaitingSignals(fd);
    }
  }
  return recordedSignal.load();
}

int signalRecordedSoFar() { return recordedSignal.load(); }

bool takeStopRequest() { return stopAsked.exchange(false); }

bool takeResizeRequest() { return resizeAsked.exchange(false); }

bool stopSignalIgnored() { return stopIgnored; }

bool ignoredAtStart(int signalNumber) { return sigismember(&ignoredSignals, signalNumber) == 1; }

int signalWakeFd() { return signalFd.load(); }

const sigset_t* resizeLetThrough() { return waitMaskSet ? &waitMask : nullptr; }

}  // namespace hv
