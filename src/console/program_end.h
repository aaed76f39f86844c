// The one way the program ends: a ProgramEnd thrown by quitGame, endProgram,
// the break ending, a fatal error or a recorded signal. It unwinds to the
// run of the game (playUntilTheEnd), which catches it, cuts the sound and
// shows the last screen; leaving main's play then restores the terminal and
// ends the sound player (never waiting for it). main words the message,
// adding what only it knows, writes it to standard error and exits with the
// status.
#pragma once

#include <string>

namespace hv {

struct ProgramEnd {
  int status = 0;
  std::string message;  // for standard error, without the program name; empty for none
  // What only the platform can word, for it to add to the message: the signal
  // that ended the game (0 for none: the core names no signal), and whether
  // the title file was not found (the platform knows where it looked).
  int signalNumber = 0;
  bool titleFileMissing = false;
};

}  // namespace hv
