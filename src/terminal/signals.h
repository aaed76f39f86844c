// Signals as the game sees them: every signal whose default action ends the
// process is read from a signal descriptor (signalfd while they are blocked,
// or a self-pipe their handlers write into where there is none), which wakes the
// waiting terminal; what it reads is recorded, and the console turns the
// record into a ProgramEnd at the next step boundary or inside a wait. A stop
// signal sent from outside is read the same way, as a request to suspend
// (the terminal's back end stops the job). The crash restore is
// terminal_modes' job.
#pragma once

#include <signal.h>

namespace hv {

// Takes every signal that would end the process (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM,
// SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals, those of them
// the system has), and SIGTSTP, once for the run: blocks them in the game's
// one thread and creates the signal descriptor that reads them, or, without
// signalfd, creates the self-pipe and lets them through to its handlers
// (the sound player, a child process, takes back the default of every
// signal but those ignored at start).
// A signal that whoever started the game set to be ignored (nohup) stays
// ignored, the ending ones as SIGTSTP; a hang-up of the terminal itself
// still ends the game, as the end of its input. SIGINT, SIGTERM and SIGTSTP
// get a handler of their own where taken, so ncurses leaves them alone;
// SIGWINCH gets one that records the resize (takeResizeRequest), and is
// blocked outside the terminal's wait (resizeLetThrough). Returns 0, or the errno of the failure
// to create the descriptor (too many open files). main calls it once,
// before the terminal is set up.
int installSignalHandlers();

// Records a signal as if it had been read (the terminal records a hang-up this way too).
void recordSignal(int signalNumber);

// The first recorded signal, or 0. Outside a wait the signal descriptor is
// read now and then (every few milliseconds at most), so a long computation
// still sees a signal that came meanwhile.
int pendingSignal();

// The first recorded signal, or 0, without reading the signal descriptor: for
// a wait that is about to poll the descriptor itself.
int signalRecordedSoFar();

// Reads the signals waiting in the signal descriptor `fd` into the record
// (SIGTSTP into the stop request); false when it gave nothing.
bool takeWaitingSignals(int fd);

// Whether a SIGTSTP came from outside since the last call; the call takes it.
bool takeStopRequest();

// Whether the terminal was resized (SIGWINCH came) since the last call; the call takes it.
bool takeResizeRequest();

// Whether SIGTSTP was ignored when the game started (and so stays).
bool stopSignalIgnored();

// Whether one of the signals the game takes was ignored when it started (and so stays).
bool ignoredAtStart(int signalNumber);

// The signal descriptor, which a waiting signal makes readable, or -1.
int signalWakeFd();

// The signal mask the terminal's wait blocks in: the one the game runs with,
// SIGWINCH let through. Outside the wait SIGWINCH stays blocked, so a resize
// that comes while the game is busy is held until the next wait, which it
// interrupts at once. Nothing before the signals are taken.
const sigset_t* resizeLetThrough();

}  // namespace hv
