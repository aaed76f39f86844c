// The signal record: every ending signal is caught and recorded, the first
// one wins, the handler leaves errno as it was (even when its write to the
// full self-pipe fails), and threads started while the ending signals are
// blocked still receive the crash signals.
#include "console/signals.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>

namespace hv {
namespace {

class SignalsTest : public ::testing::Test {
 protected:
  SignalsTest() {
    installSignalHandlers();
    clearPendingSignal();
  }
  ~SignalsTest() override { clearPendingSignal(); }
};

TEST_F(SignalsTest, EveryEndingSignalIsRecorded) {
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    struct sigaction installed {};
    sigaction(signalNumber, nullptr, &installed);
    ASSERT_NE(installed.sa_handler, SIG_DFL) << signalNumber;
    raise(signalNumber);
    EXPECT_EQ(pendingSignal(), signalNumber);
    clearPendingSignal();
  }
}

TEST_F(SignalsTest, TheFirstSignalWins) {
  raise(SIGUSR1);
  raise(SIGTERM);
  EXPECT_EQ(pendingSignal(), SIGUSR1);
}

TEST_F(SignalsTest, TheHandlerLeavesErrnoAsItWas) {
  // Fill the self-pipe, so the handler's own write fails with EAGAIN.
  for (int byte = 0; byte < 1 << 17; ++byte) recordSignal(SIGUSR1);
  errno = EDOM;
  raise(SIGUSR2);
  EXPECT_EQ(errno, EDOM);
}

TEST_F(SignalsTest, ThreadsStartedWithTheEndingSignalsBlockedStillTakeCrashSignals) {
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
