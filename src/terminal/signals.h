// Signals as the game sees them: a handler only records the signal and wakes
// the waiting terminal through a self-pipe; the console turns the record into
// a ProgramEnd at the next step boundary or inside a wait. Every signal whose
// default action ends the process is recorded so; a crash hands the terminal
// back and dies of its signal.
#pragma once

#include <signal.h>

namespace hv {

// Installs the recording handler for every signal that would end the process
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the
// real-time signals) once for the run, and creates the self-pipe if it is
// not there yet. Returns 0, or the errno of the failure to create the pipe
// (too many open files). main calls it once, before anything else is set up.
int installSignalHandlers();

// Records a signal as the handler does (the terminal records a hang-up this way too).
void recordSignal(int signalNumber);

// The first recorded signal, or 0.
int pendingSignal();

// The read end of the self-pipe that a recorded signal makes readable, or -1.
int signalWakeFd();

// Blocks the recorded signals in the calling thread while it lives, so the
// threads started meanwhile leave them to the game thread. Crash signals stay
// unblocked: a fault in any thread must reach the crash restore.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Remembers the modes of each terminal among standard input, output and
// error, before the session changes them, for the crash restore.
void saveTerminalModes();

// Makes a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS),
// in whichever thread, hand the terminal back before the program dies: the
// handler writes `resetSequence` to standard output, puts back the modes
// saveTerminalModes found on every terminal descriptor, and lets the signal
// take its usual course. The sequence is copied now, as a handler cannot.
void armCrashRestore(const char* resetSequence);

// Turns the crash restore off again (the terminal has been restored).
void disarmCrashRestore();

}  // namespace hv
