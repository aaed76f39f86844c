// The one way the program ends: a ProgramEnd thrown by quitGame, endProgram,
// the break ending, a fatal error or a recorded signal. It unwinds to the
// play function of main.cpp, which catches it, cuts the sound and shows the
// last screen; leaving play then restores the terminal and ends the audio
// output (a bounded wait for its thread), in that order. main writes the
// message, if any, to standard error and exits with the status.
#pragma once

#include <string>

namespace hv {

struct ProgramEnd {
  int status = 0;
  std::string message;  // for standard error, without the program name; empty for none
};

}  // namespace hv
