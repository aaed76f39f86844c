// The descriptor the ending signals are read from: a signal descriptor
// (signalfd) where the system has one, else a self-pipe that a handler of
// each signal writes the signal's number into. Either way the descriptor is
// non-blocking and close-on-exec, polls readable while a signal waits in it,
// and gives the signals in the order they came.
#pragma once

#include <signal.h>

#include <cstddef>

namespace hv::system {

// Whether the signals come through handlers (the self-pipe) rather than
// being read while blocked (signalfd).
bool signalsComeThroughHandlers();

// How many signals one read of the descriptor takes at most.
std::size_t signalsPerRead();

// Opens the descriptor for `signals`, which the caller has blocked. With the
// self-pipe it also installs the handler of each of them (with all of them
// blocked while it runs, and interrupted calls restarted), which writes only
// in the process that opened it (a child that has not yet set its own
// handlers writes nothing); the caller unblocks them then. Returns the
// descriptor, or -1 with errno set.
int openSignalDescriptor(const sigset_t& signals);

// Reads what waits in the descriptor `fd`, calling `take` with each
// signal's number in turn, until a read gives fewer signals than it could
// hold (so no read is spent finding it empty) or nothing. Whether anything came.
bool readSignals(int fd, void (*take)(int));

// Writes one signal into `fd` as the descriptor holds it (for tests that
// stand a pipe in for the descriptor). Whether all of it was written.
bool writeSignal(int fd, int signalNumber);

}  // namespace hv::system
