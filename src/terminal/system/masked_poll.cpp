/*
 * Turns the time-out into a timespec, then waits in ppoll, or loads the pollfd array into three
 * select sets, waits in pselect and translates the sets back into revents.
 */
#include "terminal/system/masked_poll.h"

#include <sys/select.h>

#include <cerrno>

#include "terminal/system/features.h"

namespace hv::system {

int pollWithMask(pollfd* fds, nfds_t count, int timeoutMs, const sigset_t* mask) {
  timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
  const timespec* limit = timeoutMs < 0 ? nullptr : &timeout;
#if HIDDENVERSE_HAVE_PPOLL
  return ppoll(fds, count, limit, mask);
#else
  fd_set readable;
  fd_set writable;
  fd_set exceptional;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&exceptional);
  // With no descriptor to watch this stays -1, so pselect gets 0 and merely sleeps.
  int highest = -1;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    const int fd = fds[i].fd;
    if (fd < 0) continue;
    if (fd >= FD_SETSIZE) {
      errno = EINVAL;
      return -1;
    }
    if ((fds[i].events & POLLIN) != 0) FD_SET(fd, &readable);
    if ((fds[i].events & POLLOUT) != 0) FD_SET(fd, &writable);
    FD_SET(fd, &exceptional);
    if (fd > highest) highest = fd;
  }
  const int ready = pselect(highest + 1, &readable, &writable, &exceptional, limit, mask);
  if (ready <= 0) return ready;
  // pselect counts a descriptor once for each set it is in, poll once in all: one both readable
  // and writable adds 2 to ready but 1 here.
  int described = 0;
  for (nfds_t i = 0; i < count; ++i) {
    const int fd = fds[i].fd;
    if (fd < 0) continue;
    short events = 0;
    if (FD_ISSET(fd, &readable)) events |= POLLIN;
    if (FD_ISSET(fd, &writable)) events |= POLLOUT;
    if (FD_ISSET(fd, &exceptional)) events |= POLLPRI;
    fds[i].revents = events;
    if (events != 0) ++described;
  }
  return described;
#endif
}

}  // namespace hv::system
