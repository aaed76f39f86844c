// The signals taken: every ending signal is read from the signal descriptor
// and recorded, the first one wins, one ignored by whoever started the
// program stays ignored, a stop signal from outside is a request and no
// ending, and an ignored stop signal stays ignored. The record
// belongs to the process and is never forgotten, so each case that records a
// signal runs in a child process of its own, which starts with nothing recorded.
#include "terminal/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "terminal/system/signal_descriptor.h"

namespace hv {
namespace {

// Runs `check` in a child process that has just taken the signals (after
// `before`), and expects it to hold there. The child is a fresh run of the
// test program (the thread-safe death test), so nothing of this process comes with it.
template <typename Before, typename Check>
void expectInChild(const std::string& what, Before before, Check check) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The death test's child starts with SIGPROF ignored (googletest
        // ignores it around its clone), and an ignored signal stays so.
        signal(SIGPROF, SIG_DFL);
        before();
        if (installSignalHandlers() != 0) std::_Exit(2);
        std::_Exit(check() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << what;
}

template <typename Check>
void expectInChild(const std::string& what, Check check) {
  expectInChild(
      what, [] {}, check);
}

// Whether the signal descriptor is readable now.
bool wakes() {
  pollfd fd{signalWakeFd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

TEST(Signals, EveryEndingSignalWakesTheWaitAndIsRecorded) {
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,
                              SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
#ifdef SIGIO
  signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
#endif
  for (const int signalNumber : signals) {
    expectInChild("signal " + std::to_string(signalNumber), [signalNumber] {
      raise(signalNumber);
      return wakes() && takeWaitingSignals(signalWakeFd()) && pendingSignal() == signalNumber && !wakes();
    });
  }
}

TEST(Signals, TheFirstSignalWins) {
  expectInChild("SIGUSR2, then SIGTERM", [] {
    raise(SIGUSR2);
    takeWaitingSignals(signalWakeFd());
    raise(SIGTERM);
    takeWaitingSignals(signalWakeFd());
    return pendingSignal() == SIGUSR2;
  });
}

TEST(Signals, ASignalIgnoredAtStartStaysIgnored) {
  std::vector<int> signals = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE};
#ifdef SIGRTMIN
  signals.push_back(SIGRTMIN);
#endif
  for (const int signalNumber : signals) {
    expectInChild(
        "signal " + std::to_string(signalNumber), [signalNumber] { signal(signalNumber, SIG_IGN); },
        [signalNumber] {
          struct sigaction current {};
          sigaction(signalNumber, nullptr, &current);
          sigset_t blocked;
          pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
          raise(signalNumber);
          takeWaitingSignals(signalWakeFd());
          // Another signal is still taken.
          raise(SIGUSR1);
          takeWaitingSignals(signalWakeFd());
          return current.sa_handler == SIG_IGN && sigismember(&blocked, signalNumber) == 0 &&
                 ignoredAtStart(signalNumber) && pendingSignal() == SIGUSR1 && !ignoredAtStart(SIGUSR1);
        });
  }
}

TEST(Signals, AStopSignalFromOutsideIsARequestNotAnEnding) {
  expectInChild("SIGTSTP", [] {
    raise(SIGTSTP);
    takeWaitingSignals(signalWakeFd());
    return pendingSignal() == 0 && takeStopRequest() && !takeStopRequest() && !stopSignalIgnored();
  });
}

TEST(Signals, AStopSignalIgnoredAtStartStaysIgnored) {
  expectInChild(
      "SIGTSTP ignored", [] { signal(SIGTSTP, SIG_IGN); },
      [] {
        struct sigaction current {};
        sigaction(SIGTSTP, nullptr, &current);
        raise(SIGTSTP);
        takeWaitingSignals(signalWakeFd());
        return current.sa_handler == SIG_IGN && stopSignalIgnored() && !takeStopRequest();
      });
}

// The descriptor (signalfd, or the self-pipe) is read until a read gives
// fewer signals than it could hold, and not once more: every waiting signal
// is taken, and no read is spent finding the descriptor empty. Here a
// blocking pipe stands in for it, so a read too many would block, and the
// child would end by its watchdog.
TEST(Signals, TakingTheWaitingSignalsReadsThemAllAndNoMore) {
  expectInChild("one read's worth and one more", [] {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::seconds(10));
      std::_Exit(3);
    }).detach();
    int fds[2];
    if (pipe(fds) != 0) return false;
    // More than one read takes: a read's worth of SIGUSR1, then SIGTSTP.
    const std::size_t perRead = system::signalsPerRead();
    for (std::size_t i = 0; i <= perRead; ++i) {
      if (!system::writeSignal(fds[1], i < perRead ? SIGUSR1 : SIGTSTP)) return false;
    }
    return takeWaitingSignals(fds[0]) && pendingSignal() == SIGUSR1 && takeStopRequest();
  });
}

// A child forked after the signals were taken (the sound player, before it
// sets its own) that gets one does not record it for the game: the
// self-pipe's handler, which the child still has, writes only in the game.
TEST(Signals, ASignalToAFreshChildIsNotTheGames) {
  expectInChild("SIGUSR1 to a child", [] {
    const pid_t child = fork();
    if (child == 0) {
      raise(SIGUSR1);
      _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return !wakes() && pendingSignal() == 0;
  });
}

TEST(Signals, OutsideAWaitASignalIsSeenWithinMilliseconds) {
  expectInChild("SIGUSR1 while computing", [] {
    raise(SIGUSR1);
    // Computing, with the record asked after now and then, as the console does.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      if (pendingSignal() == SIGUSR1) return true;
    }
    return false;
  });
}

}  // namespace
}  // namespace hv
