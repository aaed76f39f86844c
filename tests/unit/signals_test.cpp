// The signal record: every ending signal is caught and recorded, the first
// one wins, the handler leaves errno as it was (even when its write to the
// full self-pipe fails), and threads started while the ending signals are
// blocked still receive the crash signals. The record belongs to the
// process and is never forgotten, so each case that records a signal runs
// in a child process of its own, which starts with nothing recorded.
#include "terminal/signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace hv {
namespace {

// Runs `check` in a child process that has just installed the handlers, and
// expects it to hold there. The child is a fresh run of the test program
// (the thread-safe death test), so nothing of this process comes with it.
template <typename Check>
void expectInChild(const std::string& what, Check check) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        installSignalHandlers();
        std::_Exit(check() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << what;
}

TEST(Signals, EveryEndingSignalIsRecorded) {
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
                                 SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    expectInChild("signal " + std::to_string(signalNumber), [signalNumber] {
      struct sigaction installed {};
      sigaction(signalNumber, nullptr, &installed);
      if (installed.sa_handler == SIG_DFL) return false;
      raise(signalNumber);
      return pendingSignal() == signalNumber;
    });
  }
}

TEST(Signals, TheFirstSignalWins) {
  expectInChild("SIGUSR1, then SIGTERM", [] {
    raise(SIGUSR1);
    raise(SIGTERM);
    return pendingSignal() == SIGUSR1;
  });
}

TEST(Signals, TheHandlerLeavesErrnoAsItWas) {
  expectInChild("errno after the handler", [] {
    // Fill the self-pipe, so the handler's own write fails with EAGAIN.
    for (int byte = 0; byte < 1 << 17; ++byte) recordSignal(SIGUSR1);
    errno = EDOM;
    raise(SIGUSR2);
    return errno == EDOM;
  });
}

TEST(Signals, ThreadsStartedWithTheEndingSignalsBlockedStillTakeCrashSignals) {
  sigset_t mask;
  {
    const EndingSignalsBlocked blocked;
    std::thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &mask); }).join();
  }
  for (const int signalNumber : {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGPIPE, SIGRTMIN}) {
    EXPECT_EQ(sigismember(&mask, signalNumber), 1) << signalNumber;
  }
  for (const int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    EXPECT_EQ(sigismember(&mask, signalNumber), 0) << signalNumber;
  }
  // The calling thread's mask is as before.
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  EXPECT_EQ(sigismember(&now, SIGTERM), 0);
}

}  // namespace
}  // namespace hv
