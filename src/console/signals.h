// Signals as the game sees them: a handler only records the signal and wakes
// the waiting terminal through a self-pipe; the console turns the record into
// a ProgramEnd at the next step boundary or inside a wait.
#pragma once

struct termios;

namespace hv {

// Installs the recording handler for SIGTERM, SIGHUP, SIGQUIT and SIGINT.
void installSignalHandlers();

// Records a signal as the handler does (the terminal records a hang-up this way too).
void recordSignal(int signalNumber);

// The first recorded signal, or 0.
int pendingSignal();

// Forgets a recorded signal (for tests).
void clearPendingSignal();

// The read end of the self-pipe that a recorded signal makes readable, or -1.
int signalWakeFd();

// Makes a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) hand the terminal
// back before the program dies: the handler writes `resetSequence` to
// standard output, puts back `terminalModes` on standard input, and lets the
// signal take its usual course. Both are copied now, as a handler cannot.
void armCrashRestore(const struct termios& terminalModes, const char* resetSequence);

// Turns the crash restore off again (the terminal has been restored).
void disarmCrashRestore();

}  // namespace hv
