// The program's terminal: an ncursesw session that shows the 80x25 screen
// model in the top-left corner of the real terminal, reads keys with get_wch
// and decodes them into Key values, and waits on standard input and the
// signal self-pipe together. Only this back end includes the curses headers.
//
// The constructor starts the session (install the signal handlers first, so
// that ncurses leaves SIGINT and SIGTERM to them); finish() hands the terminal
// back to the system and is safe to call more than once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/clock.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace hv {

// The terminal cannot be driven: its type is unknown or TERM is not set.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NcursesTerminal final : public Terminal {
 public:
  // Starts the curses session on standard input and output; throws
  // TerminalUnavailable when the terminal type is unknown.
  NcursesTerminal();
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;
  ~NcursesTerminal() override;

  // Shows the cursor, ends the session and restores standard error; idempotent.
  void finish();

  void present(const Screen& screen) override;
  void waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) override;
  void bell() override;
  bool textScreenAvailable() const override;

 private:
  // Sets the deadline timer to go off at `deadline`; false where it cannot.
  bool armDeadlineTimer(Time deadline);
  struct Session;

  // Draws the last screen again in full, after a resize.
  void redrawAll();
  // Draws the notice that the terminal is too small.
  void drawSizeNotice();
  // Draws one cell of the model at its place on the terminal.
  void drawCell(int row, int column, std::uint8_t byte);
  // Turns keypad mode on and binds the extra key sequences, once, before the first key read.
  void prepareKeys();
  // Reads every key ncurses can give without waiting; false once the terminal is gone.
  bool drainKeys(std::vector<Key>& keys, bool& gotAny);
  // Hands over the keys held while the terminal was too small, once it is large enough.
  void releaseHeldKeys(std::vector<Key>& keys, bool& gotAny);
  // Turns one get_wch result into a key, if it is one.
  std::optional<Key> decode(int status, unsigned int value);

  std::unique_ptr<Session> session_;
  SteadyClock clock_;
  Screen lastScreen_;
  bool havePresented_ = false;
  std::array<std::uint8_t, Screen::kRows * Screen::kColumns> shadow_{};
  bool fullRedraw_ = true;
  bool noticeShown_ = false;
  int lines_ = 0;
  int columns_ = 0;
  bool utf8_ = false;
  std::array<bool, 256> glyphFits_{};
  int cursorShape_ = -1;
  int ctrlLeftCode_ = -1;
  int ctrlRightCode_ = -1;
  int ctrlEndCode_ = -1;
  int savedStderr_ = -1;
  // A timer that wakes the wait at its deadline to the microsecond; poll()'s
  // own time-out may run late by a thousandth of its length.
  int deadlineTimer_ = -1;
  std::vector<Key> heldKeys_;  // typed while the terminal was too small
  bool finished_ = false;
  bool keysPrepared_ = false;
};

}  // namespace hv
