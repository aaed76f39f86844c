/*
 * Independent wrappers that share no state, each choosing its path at build time by a feature
 * macro.
 */
#include "terminal/system/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "terminal/system/features.h"

#if HIDDENVERSE_HAVE_PR_SET_PDEATHSIG || HIDDENVERSE_HAVE_PR_SET_NAME
#include <sys/prctl.h>
#endif

namespace hv::system {

bool dieWithParent() {
#if HIDDENVERSE_HAVE_PR_SET_PDEATHSIG
  return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
#else
  return false;
#endif
}

void nameProcess([[maybe_unused]] const char* name) {
#if HIDDENVERSE_HAVE_PR_SET_NAME
  // The kernel keeps at most 15 bytes and cuts a longer name short.
  prctl(PR_SET_NAME, name);
#endif
}

void closeDescriptorsFrom(int first) {
#if HIDDENVERSE_HAVE_CLOSE_RANGE
  // Kernels before 5.9 fail it: then one by one below.
  if (close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
#elif HIDDENVERSE_HAVE_CLOSEFROM
  closefrom(first);
  return;
#endif
  const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
  for (int fd = first; fd < limit; ++fd) close(fd);
}

std::size_t mappedBytes() {
#if HIDDENVERSE_HAVE_PROC_SELF
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  // One byte stays unread so that the zeroed buffer still ends the text for strtoull.
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  // strtoull stops at the first space, so only the leading page count is used: 1000 pages of 4096
  // bytes give 4,096,000.
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#else
  return 0;
#endif
}

}  // namespace hv::system
