// poll() with a signal mask of its own, as ppoll gives it or pselect stands
// in for it: readiness as poll() reports it, descriptors below 0 left out,
// the time-out kept, and a signal the mask lets through ending the wait.
#include "terminal/system/masked_poll.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace hv::system {
namespace {

class MaskedPollTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }

  int fds_[2] = {-1, -1};
};

TEST_F(MaskedPollTest, ReportsWhatIsReadyAndLeavesOutNegativeDescriptors) {
  pollfd polled[3] = {{fds_[0], POLLIN, 0}, {-1, POLLIN, 0}, {fds_[1], POLLOUT, 0}};
  EXPECT_EQ(pollWithMask(polled, 3, 0, nullptr), 1);
  EXPECT_EQ(polled[0].revents, 0);
  EXPECT_EQ(polled[1].revents, 0);
  EXPECT_NE(polled[2].revents & POLLOUT, 0);

  ASSERT_EQ(write(fds_[1], "x", 1), 1);
  EXPECT_EQ(pollWithMask(polled, 2, -1, nullptr), 1);
  EXPECT_NE(polled[0].revents & POLLIN, 0);
}

TEST_F(MaskedPollTest, AnEndOfFileIsReadable) {
  close(fds_[1]);
  fds_[1] = -1;
  pollfd polled{fds_[0], POLLIN, 0};
  EXPECT_EQ(pollWithMask(&polled, 1, 1000, nullptr), 1);
  EXPECT_NE(polled.revents & (POLLIN | POLLHUP), 0);
}

TEST_F(MaskedPollTest, TheTimeOutEndsTheWaitNoSooner) {
  pollfd polled{fds_[0], POLLIN, 0};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pollWithMask(&polled, 1, 30, nullptr), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// Blocks SIGUSR1, raises it, and waits on `fd` with a mask that lets it
// through: whether the wait ended at once, interrupted.
bool aHeldBackSignalEndsTheWait(int fd) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t letThrough;
  sigprocmask(SIG_BLOCK, &blocked, &letThrough);
  sigdelset(&letThrough, SIGUSR1);
  raise(SIGUSR1);
  pollfd polled{fd, POLLIN, 0};
  return pollWithMask(&polled, 1, 10'000, &letThrough) == -1 && errno == EINTR;
}

// A signal held back outside the wait and let through by its mask ends it at
// once, though it came before. In a child of its own, which can block it.
TEST_F(MaskedPollTest, ASignalTheMaskLetsThroughEndsTheWait) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(std::_Exit(aHeldBackSignalEndsTheWait(fds_[0]) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hv::system
