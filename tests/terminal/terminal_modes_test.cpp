// The crash restore, in a child process per case (forked, so it shares the
// test's scratch folder, and arms the restore in itself alone): a crash writes the reset sequence and dies of the very
// signal that came, whichever crash signal it is, and the handler never waits for an output that does not drain.
#include "terminal/terminal_modes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace hv {
namespace {

class CrashRestore : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  test::TempDir dir_{"hv-crash"};
};

TEST_P(CrashRestore, WritesTheResetAndDiesOfTheSignalThatCame) {
  const std::string output = (dir_.path() / "output").string();
  EXPECT_EXIT(
      {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        armCrashRestore("\033[?1049l");
        raise(GetParam());
      },
      ::testing::KilledBySignal(GetParam()), "");
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\033[?1049l");
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashRestore,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST(CrashRestoreWithAStuckOutput, NeverWaitsForTheOutput) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        // Standard output a pipe that nobody reads, full to the brim, as a
        // terminal stopped by XOFF is: a write that waited would wait for ever.
        int fds[2];
        if (pipe(fds) != 0) std::_Exit(2);
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        const char block[4096] = {};
        while (write(fds[1], block, sizeof block) > 0) {
        }
        fcntl(fds[1], F_SETFL, 0);
        dup2(fds[1], STDOUT_FILENO);
        // Whatever holds the crash up ends the child some other way.
        alarm(10);
        armCrashRestore("\033[?1049l");
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
}  // namespace hv
