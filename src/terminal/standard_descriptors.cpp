// The standard descriptors: each closed one is opened on /dev/null, in
// order, so open() hands out exactly that number.
#include "terminal/standard_descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace hv {

void openStandardDescriptors() {
  // One poll() asks after all three: a closed descriptor comes back POLLNVAL.
  pollfd fds[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  int ready;
  do {
    ready = poll(fds, 3, 0);
  } while (ready < 0 && errno == EINTR);
  for (const pollfd& entry : fds) {
    const int fd = entry.fd;
    if (ready >= 0 ? (entry.revents & POLLNVAL) == 0 : fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace hv
