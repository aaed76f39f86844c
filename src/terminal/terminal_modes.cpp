// The saved terminal modes and the crash restore. The handler uses only data
// set up before the game's first screen (the modes, the reset sequence), and
// only calls a handler may make, so it is safe in whichever thread or moment
// the crash comes.
#include "terminal/terminal_modes.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

namespace hv {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The terminal descriptors among standard input and output, with the modes they had.
struct SavedModes {
  int fd;
  struct termios modes;
};
SavedModes savedModes[2] = {};
int savedCount = 0;
bool modesSaved = false;

std::atomic<int> crashRestoreArmed{0};
char crashReset[256] = {};
std::size_t crashResetLength = 0;

// Writes what the output takes now of the reset sequence, and never waits
// for it to drain: a terminal that is not reading (stopped by XOFF, a pane
// that is not shown) must not hold the crash in its handler. The output is
// non-blocking only for the moment of the write; its flags are shared with
// whoever else holds the terminal.
void writeResetWithoutWaiting() {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) return;
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, crashReset, crashResetLength);
  fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// Hands the terminal back and lets the crash go on: the handler was installed
// with SA_RESETHAND, so raising the signal again takes its default action.
extern "C" void onCrashSignal(int signalNumber) {
  if (crashRestoreArmed.exchange(0) != 0) {
    writeResetWithoutWaiting();
    // At once: the modes change without waiting for the output to drain.
    for (int i = 0; i < savedCount; ++i) tcsetattr(savedModes[i].fd, TCSANOW, &savedModes[i].modes);
  }
  raise(signalNumber);
}

}  // namespace

void saveTerminalModes() {
  if (modesSaved) return;
  modesSaved = true;
  savedCount = 0;
  // Input and output: ncurses changes the output terminal's modes, and the
  // input's where it is the same terminal; one on standard error alone is never touched.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (tcgetattr(fd, &savedModes[savedCount].modes) == 0) savedModes[savedCount++].fd = fd;
  }
}

bool inputAndOutputAreTerminals() {
  saveTerminalModes();
  bool input = false;
  bool output = false;
  for (int i = 0; i < savedCount; ++i) {
    input = input || savedModes[i].fd == STDIN_FILENO;
    output = output || savedModes[i].fd == STDOUT_FILENO;
  }
  return input && output;
}

void armCrashRestore(const char* resetSequence) {
  crashResetLength = std::min(std::strlen(resetSequence), sizeof crashReset);
  std::memcpy(crashReset, resetSequence, crashResetLength);
  struct sigaction action {};
  action.sa_handler = onCrashSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  for (const int signalNumber : kCrashSignals) sigaction(signalNumber, &action, nullptr);
  crashRestoreArmed = 1;
}

void disarmCrashRestore() { crashRestoreArmed = 0; }

}  // namespace hv
