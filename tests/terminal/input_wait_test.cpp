// The terminal's wait: an input that polls readable with nothing to read, or
// hung up alone, is its end, at once or on the second pass where the bytes
// waiting cannot be counted; a signal descriptor that polls readable yet
// gives nothing is no longer polled, so the wait blocks until its deadline
// instead of going around and around; the deadline ends the wait, never
// early, with the timer or with poll()'s own time-out.
#include "terminal/input_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

#include "terminal/signals.h"
#include "terminal/system/features.h"

namespace hv {
namespace {

using namespace std::chrono_literals;

// A descriptor closed at the end of the test.
struct Fd {
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

class InputWaitTest : public ::testing::Test {
 protected:
  // Waits on `input` (and `wake`) and counts how often the input was read.
  InputWait::Outcome waitOn(int input, int wake, std::optional<Time> deadline) {
    InputWait wait(input, wake, clock_);
    const auto outcome = wait.wait(deadline, [&] {
      ++reads_;
      return false;
    });
    wakePolled_ = wait.pollsWakeFd();
    return outcome;
  }

  SteadyClock clock_;
  int reads_ = 0;
  bool wakePolled_ = true;
};

// However the input tells its end, the wait ends with a hang-up, at once or
// on the second empty pass, and never goes around without blocking.
struct HangUpCase {
  const char* name;
  std::function<int(std::vector<int>& keep)> input;  // opens the input, keeping what must stay open
  int mostReads;
};

void PrintTo(const HangUpCase& test, std::ostream* out) { *out << test.name; }

class InputWaitHangUpTest : public InputWaitTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(InputWaitHangUpTest, EndsTheWait) {
  std::vector<int> keep;
  const int input = GetParam().input(keep);
  ASSERT_GE(input, 0);
  // The deadline only keeps a failing test from waiting for ever.
  EXPECT_EQ(waitOn(input, -1, clock_.now() + 5s), InputWait::Outcome::HungUp);
  EXPECT_LE(reads_, GetParam().mostReads);
  close(input);
  for (const int fd : keep) close(fd);
}

const HangUpCase kHangUpCases[] = {
    // A socket whose other side will send nothing more: readable, no byte waiting.
    {"ReadableWithNothingToRead",
     [](std::vector<int>& keep) {
       int pair[2];
       if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
       shutdown(pair[1], SHUT_WR);
       keep.push_back(pair[1]);
       return pair[0];
     },
     1},
    // A pipe whose writer has gone polls POLLHUP alone, never POLLIN.
    {"HungUpAlone",
     [](std::vector<int>&) {
       int pipeFds[2];
       if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
       close(pipeFds[1]);
       return pipeFds[0];
     },
     2},
    // /dev/null always polls readable and never gives a byte, nor says how many wait.
    {"CannotCountItsBytes", [](std::vector<int>&) { return open("/dev/null", O_RDONLY | O_CLOEXEC); }, 4},
};

INSTANTIATE_TEST_SUITE_P(Inputs, InputWaitHangUpTest, ::testing::ValuesIn(kHangUpCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(InputWaitTest, AWakeDescriptorThatIsReadableYetEmptyIsNoLongerPolled) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
  Fd input(pipeFds[0]);
  Fd writer(pipeFds[1]);
  // Polls readable, and every read fails: what standard error closed at
  // start-up once left where the signal descriptor should have been.
  Fd wake(open("/dev/null", O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(waitOn(input.fd, wake.fd, clock_.now() + 30ms), InputWait::Outcome::Deadline);
  EXPECT_FALSE(wakePolled_);
  EXPECT_LE(reads_, 3);
}

// The process's record is never forgotten: the signal is recorded in a child
// of its own (a fresh run of the test program), which tells the outcome. A
// signal recorded before the wait ends it, and so does one that comes in
// through the signal descriptor.
TEST_F(InputWaitTest, ASignalEndsTheWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool raised : {false, true}) {
    EXPECT_EXIT(
        {
          installSignalHandlers();
          int pipeFds[2];
          if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) std::_Exit(2);
          if (raised) {
            raise(SIGTERM);
          } else {
            recordSignal(SIGTERM);
          }
          const bool ended = waitOn(pipeFds[0], signalWakeFd(), clock_.now() + 5s) == InputWait::Outcome::Signal;
          std::_Exit(ended && pendingSignal() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (raised ? "raised" : "recorded");
  }
}

// The deadline timer ends the wait at the deadline, never before, and an
// input that never became readable is never read: a timer that went off
// early would be given up for poll()'s time-out.
TEST_F(InputWaitTest, TheTimerEndsTheWaitAtItsDeadline) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
  Fd input(pipeFds[0]);
  Fd writer(pipeFds[1]);
  InputWait wait(input.fd, -1, clock_);
  if (!HIDDENVERSE_HAVE_TIMERFD) {
    GTEST_SKIP() << "no timer descriptor in this build: poll()'s time-out keeps the deadline (the next case)";
  }
  ASSERT_TRUE(wait.usesTimer());
  for (int i = 0; i < 3; ++i) {
    reads_ = 0;
    const Time deadline = clock_.now() + 30ms;
    EXPECT_EQ(wait.wait(deadline, [&] { return ++reads_ < 0; }), InputWait::Outcome::Deadline);
    EXPECT_GE(clock_.now(), deadline);
    EXPECT_EQ(reads_, 0) << "read with nothing to read";
    EXPECT_TRUE(wait.usesTimer()) << "the timer went off before the deadline";
  }
}

// Without a timer (no descriptor left for one), poll()'s own time-out keeps
// the deadline, rounded up so that the wait never ends early and spins. In a
// child of its own, which has its descriptors limited.
TEST_F(InputWaitTest, WithoutATimerPollsTimeOutKeepsTheDeadline) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) std::_Exit(2);
        // No descriptor above the pipe's while the wait is made: the timer
        // cannot be. (A sanitizer's runtime needs descriptors later on.)
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(3);
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = static_cast<rlim_t>(pipeFds[1] + 1);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(3);
        InputWait wait(pipeFds[0], -1, clock_);
        limit.rlim_cur = before;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(3);
        if (wait.usesTimer()) std::_Exit(4);
        for (int i = 0; i < 5; ++i) {
          // A deadline between two whole milliseconds.
          const Time deadline = clock_.now() + 10ms + 900us;
          if (wait.wait(deadline, [] { return false; }) != InputWait::Outcome::Deadline) std::_Exit(5);
          if (clock_.now() < deadline) std::_Exit(6);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A signal held back outside the wait and let through by its mask (as the
// resize is) interrupts the wait at once, though it came before the wait
// began, and the input is read for what it brought. In a child of its own.
TEST_F(InputWaitTest, ASignalHeldBackUntilTheWaitIsReadAtOnce) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        static volatile sig_atomic_t resized = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { resized = 1; };
        sigaction(SIGWINCH, &action, nullptr);
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGWINCH);
        sigset_t mask;
        sigprocmask(SIG_BLOCK, &held, &mask);
        sigdelset(&mask, SIGWINCH);
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) std::_Exit(2);
        InputWait wait(pipeFds[0], -1, clock_, &mask);
        raise(SIGWINCH);  // while the game is busy, before the wait
        const auto outcome = wait.wait(clock_.now() + 5s, [] { return resized == 1; });
        std::_Exit(outcome == InputWait::Outcome::Input ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(InputWaitTest, InputEndsTheWait) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
  Fd input(pipeFds[0]);
  Fd writer(pipeFds[1]);
  ASSERT_EQ(write(writer.fd, "k", 1), 1);
  InputWait wait(input.fd, -1, clock_);
  const auto outcome = wait.wait(std::nullopt, [&] {
    char byte;
    return read(input.fd, &byte, 1) == 1;
  });
  EXPECT_EQ(outcome, InputWait::Outcome::Input);
}

}  // namespace
}  // namespace hv
