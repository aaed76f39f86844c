// The standard descriptors made valid at start-up: with any of 0, 1 and 2
// closed, the next file opened must not land on it.
#include "terminal/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace hv {
namespace {

// In a child with `closed` closed: the descriptors a pipe gets after
// openStandardDescriptors, as the child's exit status (both above 2: 0).
int pipeAfterClosing(const std::vector<int>& closed) {
  const pid_t child = fork();
  if (child == 0) {
    for (const int fd : closed) close(fd);
    openStandardDescriptors();
    int fds[2];
    if (pipe(fds) != 0) _exit(2);
    _exit(fds[0] > STDERR_FILENO && fds[1] > STDERR_FILENO ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, AClosedOneIsNeverTakenByAFile) {
  for (const auto& closed : {std::vector<int>{STDERR_FILENO}, std::vector<int>{STDIN_FILENO},
                             std::vector<int>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}}) {
    EXPECT_EQ(pipeAfterClosing(closed), 0) << closed.size() << " closed, the first " << closed.front();
  }
}

}  // namespace
}  // namespace hv
