// The one way the program ends: a ProgramEnd thrown by quitGame, endProgram,
// the break ending, a fatal error or a recorded signal. It unwinds to main,
// whose destructors cut the sound and restore the terminal, in that order;
// main then writes the message, if any, to standard error and exits.
#pragma once

#include <string>

namespace hv {

struct ProgramEnd {
  int status = 0;
  std::string message;  // for standard error, without the program name; empty for none
};

}  // namespace hv
