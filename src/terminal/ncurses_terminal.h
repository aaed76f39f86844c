// The program's terminal: an ncursesw session that shows the 80x25 screen
// model in the top-left corner of the real terminal, reads the terminal's
// input itself, in blocks, and decodes it into Key values
// (terminal/terminal_keys), and waits on standard input and the signal
// descriptor together. Only this back end and
// the key decoding include the curses headers.
//
// The constructor starts the session (the signals must be taken first, so
// that ncurses leaves SIGINT, SIGTERM and SIGTSTP to the game); the destructor
// hands the terminal back to the system.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/clock.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "terminal/input_wait.h"
#include "terminal/terminal_keys.h"

namespace hv {

// The terminal cannot be driven: TERM is not set, its type is unknown or
// cannot place the cursor or clear the screen, or no file descriptor is left
// to open it with.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NcursesTerminal final : public Terminal {
 public:
  // Starts the curses session on standard input and output, its waits kept
  // by `clock`, which must be the steady clock (the deadline timer counts
  // CLOCK_MONOTONIC); throws TerminalUnavailable when the terminal type
  // cannot show the game or the process has no file descriptor to spare.
  explicit NcursesTerminal(const Clock& clock);
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;
  // Shows the cursor and ends the session.
  ~NcursesTerminal() override;

  void present(const Screen& screen) override;
  void waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) override;
  // The bell sounds at the start of the next wait: the bells rung for the
  // keys of one read of the input (a paste of refused keys) go out as one,
  // as the terminal would sound them.
  void bell() override;
  // 80 columns and at least 24 rows: the 25th row of the screen only while it is in use.
  bool textScreenAvailable() const override;
  bool showsRow25() const override;
  // The process's signal record (terminal/signals), where a hang-up is recorded too.
  int recordedSignal() const override;
  // What runs at the start of every wait, before the game may block: where
  // the sound output hands over what the game scheduled.
  void setBeforeEachWait(std::function<void()> action) { beforeEachWait_ = std::move(action); }

 private:
  struct Session;

  // Draws the model: the size notice where the terminal is too small for it
  // (fewer than 80x24, or 24 rows while row 25 is in use), else the cells
  // that differ from the last screen presented (every cell after a clear or
  // the notice), then the cursor.
  void draw(const Screen& screen);
  // Draws the last screen again in full, after a resize.
  void redrawAll();
  // Draws the notice that the terminal is too small: it needs 80 by `rowsNeeded`.
  void drawSizeNotice(int rowsNeeded);
  // The character that shows a byte of the model: its code page 437 glyph,
  // or a plain stand-in where the terminal cannot show the glyph.
  wchar_t glyphOf(std::uint8_t byte) const;
  // Draws `count` cells of glyphs from a place on the terminal (0-based) in one go.
  void drawRun(int row, int column, const wchar_t* glyphs, int count);
  // Clears the terminal and draws everything again (Ctrl-L, and after a suspension).
  void redrawWhole();
  // Hands the terminal back and stops the job (Ctrl-Z, where a shell would
  // continue it; `asked`: a SIGTSTP from outside, always); redraws once continued.
  void suspend(bool asked);
  // Whether more input arrives within the time.
  bool moreInputWithin(int milliseconds);
  // Acts on decoded input: keys for the game into `keys`, redraws and suspensions at once.
  void take(std::vector<TerminalInput>& inputs, std::vector<Key>& keys);
  // Sounds the bell once where one or more were rung since the last wait.
  void ringPendingBell();
  // Turns keypad mode on, once, before the first wait.
  void prepareKeys();
  // Reads the entry's key sequences into the decoder, once, when the first
  // input comes: the start-up's first wait does not wait for it.
  void prepareDecoder();
  // Reads every key waiting (and the rest of a key that has begun, within
  // the escape delay), and takes a resize; whether anything was read.
  bool drainKeys(std::vector<Key>& keys);
  // Reads what the terminal's input holds now, at most `space` bytes,
  // without blocking; how many (0 when nothing waits or the input ended).
  static std::size_t readWaitingBytes(char* buffer, std::size_t space);
  // Takes the terminal's size as it is now (after a resize, or a suspension).
  void followTerminalSize();

  std::unique_ptr<Session> session_;
  const Clock& clock_;
  // The last screen presented: what stdscr shows, unless the notice or a
  // clear since then calls for every cell again. None before the first.
  std::optional<Screen> lastScreen_;
  bool fullRedraw_ = true;
  bool noticeShown_ = false;
  int lines_ = 0;
  int columns_ = 0;
  bool utf8_ = false;
  std::array<bool, 256> glyphFits_{};
  int cursorShape_ = -1;
  KeyDecoder decoder_;
  std::function<void()> beforeEachWait_;
  std::optional<InputWait> inputWait_;  // on standard input and the signal descriptor
  bool keysPrepared_ = false;
  bool decoderPrepared_ = false;
  bool bellPending_ = false;
};

}  // namespace hv
