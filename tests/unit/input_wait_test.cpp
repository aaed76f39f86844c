// The terminal's wait over descriptors that misbehave: an input that polls
// readable with nothing to read is its end, at once or on the second pass
// where the bytes waiting cannot be counted; a signal descriptor that polls
// readable yet gives nothing is no longer polled, so the wait blocks until its
// deadline instead of going around and around.
#include "terminal/input_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "terminal/signals.h"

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

TEST_F(InputWaitTest, AnInputReadableWithNothingToReadHasEnded) {
  // A socket whose other side will send nothing more: readable, no byte waiting.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Fd ours(pair[0]);
  Fd theirs(pair[1]);
  ASSERT_EQ(shutdown(theirs.fd, SHUT_WR), 0);
  // The deadline only keeps a failing test from waiting for ever.
  EXPECT_EQ(waitOn(ours.fd, -1, clock_.now() + 5s), InputWait::Outcome::HungUp);
  EXPECT_EQ(reads_, 1);
}

TEST_F(InputWaitTest, AnInputThatCannotCountItsBytesEndsOnTheSecondEmptyPass) {
  // /dev/null always polls readable and never gives a byte, nor says how many wait.
  Fd input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(waitOn(input.fd, -1, clock_.now() + 5s), InputWait::Outcome::HungUp);
  EXPECT_LE(reads_, 4);
}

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
