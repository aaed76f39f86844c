#include "terminal/system/child_kill.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "terminal/system/features.h"

#if HIDDENVERSE_HAVE_PIDFD
#include <sys/syscall.h>
#endif

namespace hv::system {

namespace {

enum class Reaping {
  BySystem,       // SA_NOCLDWAIT, kills through pidfds
  OurOwn,         // zombies until reaped here, kills by id
  SomebodyElses,  // a handler of SIGCHLD that is not ours: kills through pidfds only
};
Reaping reaping = Reaping::BySystem;

// Killed children not yet reaped (each is reaped as soon as it has ended).
std::array<pid_t, 16> unreaped{};

// Whether the system names processes by descriptors. pidfd_open refuses
// process 0 with EINVAL where it exists (ENOSYS where the kernel lacks it,
// EPERM where a filter forbids it), so asking costs one call and opens nothing.
bool systemNamesProcessesByDescriptors() {
#if HIDDENVERSE_HAVE_PIDFD
  return syscall(SYS_pidfd_open, 0, 0) < 0 && errno == EINVAL;
#else
  return false;
#endif
}

int openPidFd([[maybe_unused]] pid_t pid) {
#if HIDDENVERSE_HAVE_PIDFD
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  return -1;
#endif
}

bool killByPidFd([[maybe_unused]] int pidFd) {
#if HIDDENVERSE_HAVE_PIDFD
  return syscall(SYS_pidfd_send_signal, pidFd, SIGKILL, nullptr, 0) == 0;
#else
  return false;
#endif
}

void reapEnded() {
  for (pid_t& pid : unreaped) {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) pid = 0;
  }
}

void reapLater(pid_t pid) {
  for (pid_t& slot : unreaped) {
    if (slot == 0) {
      slot = pid;
      return;
    }
  }
  // Sixteen killed children that will not end: this one stays a zombie until the game ends.
}

}  // namespace

void prepareChildKills() {
  static const bool pidFdsWork = systemNamesProcessesByDescriptors();
  // At its default either way; reaped by the system only where pidfds name
  // the children. Set in the call that reads what it was, as start-up
  // counts its calls.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = pidFdsWork ? SA_NOCLDWAIT : 0;
  struct sigaction current {};
  if (sigaction(SIGCHLD, &action, &current) != 0) {
    const bool read = sigaction(SIGCHLD, nullptr, &current) == 0;
    if (read && current.sa_handler != SIG_DFL) {
      reaping = Reaping::SomebodyElses;
    } else {
      reaping = read && (current.sa_flags & SA_NOCLDWAIT) != 0 ? Reaping::BySystem : Reaping::OurOwn;
    }
    return;
  }
  if (current.sa_handler != SIG_DFL) {
    // Somebody else's: theirs again at once. Only the game forks children
    // here, and none of its own has been forked since it last looked.
    sigaction(SIGCHLD, &current, nullptr);
    reaping = Reaping::SomebodyElses;
    return;
  }
  reaping = pidFdsWork ? Reaping::BySystem : Reaping::OurOwn;
}

int holdChild(pid_t pid) {
  reapEnded();
  return reaping == Reaping::OurOwn ? -1 : openPidFd(pid);
}

void killChild(pid_t pid, int pidFd) {
  if (pidFd >= 0) {
    killByPidFd(pidFd);
    close(pidFd);
  } else if (reaping == Reaping::OurOwn) {
    kill(pid, SIGKILL);
  }
  // Reaped by the system already, unless children are ours (or somebody
  // else's handler's) to reap.
  if (reaping != Reaping::BySystem && waitpid(pid, nullptr, WNOHANG) == 0 && reaping == Reaping::OurOwn) {
    reapLater(pid);
  }
  reapEnded();
}

}  // namespace hv::system
