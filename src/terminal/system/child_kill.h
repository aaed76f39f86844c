// Killing a child process without ever reaching another one. Where a
// process can be named by a descriptor (Linux's pidfd), ended children are
// reaped by the system at once (SIGCHLD at its default, with SA_NOCLDWAIT)
// and the kill goes through the child's descriptor. Elsewhere, or where
// pidfd_open fails (kernels before 5.3, a seccomp filter), the children are
// left for the game to reap itself: a child not yet reaped keeps its process
// id, even once it has ended, so kill() by that id reaches it or its zombie
// and nothing else. A killed child that has not ended yet is reaped later,
// at the next call here.
#pragma once

#include <sys/types.h>

namespace hv::system {

// Chooses how children are named and reaped, and sets SIGCHLD so: before
// the first fork of each series of children (a SIGCHLD changed since is set
// again). Where somebody else handles SIGCHLD, their handler stays as it is.
void prepareChildKills();

// The descriptor that names the child `pid`, just forked, or -1 where the
// child is named by its id alone. Reaps the killed children that have ended since.
int holdChild(pid_t pid);

// Kills the child `pid` (named by `pidFd` where it is not -1, which this
// closes) and reaps it if it has ended; one that has not is reaped later.
// Nothing is killed where neither a descriptor nor a reap of our own guards
// the id (a child reaped by somebody else's SIGCHLD handler may have passed
// its id on).
void killChild(pid_t pid, int pidFd);

}  // namespace hv::system
