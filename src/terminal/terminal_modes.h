// The terminal's modes as the game found them, and the crash restore that
// puts them back: a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS) in the middle of a game hands the terminal back before the program
// dies of its signal. A normal end restores the terminal through ncurses.
#pragma once

namespace hv {

// Remembers the modes of standard input and output where they are
// terminals, before the session changes them, for the crash restore. The first
// call reads them; later calls keep what it found.
void saveTerminalModes();

// Whether standard input and output are both terminals, from the modes saved
// (saving them first where that has not been done).
bool inputAndOutputAreTerminals();

// Makes a crash hand the terminal back before the program dies: the handler
// writes `resetSequence` to standard output, puts back the modes
// saveTerminalModes found on every terminal descriptor, and lets the signal
// take its usual course. The sequence is copied now, as a handler cannot.
void armCrashRestore(const char* resetSequence);

// Turns the crash restore off again (the terminal has been restored).
void disarmCrashRestore();

}  // namespace hv
