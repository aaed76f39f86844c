// signalfd, or the self-pipe where the system has none (a BSD, macOS) or the
// build takes every portable path.
#include "terminal/system/signal_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "terminal/system/features.h"

#if HIDDENVERSE_HAVE_SIGNALFD
#include <sys/signalfd.h>
#endif

namespace hv::system {

#if HIDDENVERSE_HAVE_SIGNALFD

bool signalsComeThroughHandlers() { return false; }

namespace {
constexpr std::size_t kPerRead = 8;
}

std::size_t signalsPerRead() { return kPerRead; }

int openSignalDescriptor(const sigset_t& signals) { return signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC); }

bool readSignals(int fd, void (*take)(int)) {
  signalfd_siginfo infos[kPerRead];
  bool gotAny = false;
  for (;;) {
    const ssize_t got = read(fd, infos, sizeof infos);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return gotAny;
    gotAny = true;
    const auto count = static_cast<std::size_t>(got) / sizeof infos[0];
    for (std::size_t i = 0; i < count; ++i) take(static_cast<int>(infos[i].ssi_signo));
    // Fewer than asked for: the descriptor is empty now.
    if (static_cast<std::size_t>(got) < sizeof infos) return true;
  }
}

bool writeSignal(int fd, int signalNumber) {
  signalfd_siginfo info{};
  info.ssi_signo = static_cast<std::uint32_t>(signalNumber);
  return write(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

#else

bool signalsComeThroughHandlers() { return true; }

namespace {

// A signal's number is one byte in the pipe (every system numbers its signals below 256).
constexpr std::size_t kPerRead = 64;

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");
std::atomic<int> pipeWriteEnd{-1};
std::atomic<int> ownProcess{0};

// Writes the signal's number into the pipe, in the process that opened it
// only: a child forked a moment ago still has this handler until it sets its
// own, and must not speak for the game. A full pipe drops the number; what
// waits in it already keeps the pipe readable.
extern "C" void writeToSelfPipe(int signalNumber) {
  const int savedErrno = errno;
  const int fd = pipeWriteEnd.load();
  if (fd >= 0 && getpid() == ownProcess.load()) {
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t put = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

bool setFlags(int fd) {
  const int status = fcntl(fd, F_GETFL);
  const int descriptor = fcntl(fd, F_GETFD);
  return status >= 0 && descriptor >= 0 && fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) == 0;
}

}  // namespace

std::size_t signalsPerRead() { return kPerRead; }

int openSignalDescriptor(const sigset_t& signals) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (!setFlags(fds[0]) || !setFlags(fds[1])) {
    const int error = errno;
    close(fds[0]);
    close(fds[1]);
    errno = error;
    return -1;
  }
  ownProcess = static_cast<int>(getpid());
  pipeWriteEnd = fds[1];
  struct sigaction action {};
  action.sa_handler = writeToSelfPipe;
  action.sa_mask = signals;
  action.sa_flags = SA_RESTART;
  for (int signalNumber = 1; signalNumber < NSIG && signalNumber < 256; ++signalNumber) {
    if (sigismember(&signals, signalNumber) == 1) sigaction(signalNumber, &action, nullptr);
  }
  return fds[0];
}

bool readSignals(int fd, void (*take)(int)) {
  unsigned char numbers[kPerRead];
  bool gotAny = false;
  for (;;) {
    const ssize_t got = read(fd, numbers, sizeof numbers);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return gotAny;
    gotAny = true;
    for (ssize_t i = 0; i < got; ++i) take(numbers[i]);
    if (static_cast<std::size_t>(got) < sizeof numbers) return true;
  }
}

bool writeSignal(int fd, int signalNumber) {
  const auto byte = static_cast<unsigned char>(signalNumber);
  return write(fd, &byte, 1) == 1;
}

#endif

}  // namespace hv::system
