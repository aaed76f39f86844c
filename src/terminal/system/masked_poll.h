// poll() with a signal mask of its own for the time it blocks: ppoll where
// the system has it, else pselect over the same descriptors (macOS).
#pragma once

#include <poll.h>
#include <signal.h>

namespace hv::system {

// Blocks as poll(fds, count, timeoutMs) does (a negative time-out: none),
// with the signal mask `mask` while it blocks, set at once with the wait.
// Descriptors below 0 are left out. Without ppoll, readiness comes from
// select: POLLIN where readable (an end of file included), POLLOUT where
// writable, POLLPRI where select saw an exceptional condition; a closed
// descriptor fails the call with EBADF, and one select cannot hold
// (FD_SETSIZE and above) with EINVAL.
int pollWithMask(pollfd* fds, nfds_t count, int timeoutMs, const sigset_t* mask);

}  // namespace hv::system
