// The terminal as the console sees it: a place to show the screen model, a
// source of decoded keys that can be waited on, a bell, and the signal that
// asked the program to end. The ncurses back end implements it for the
// program, the page's terminal for the browser; the tests use a fake.
#pragma once

#include <optional>
#include <vector>

#include "console/clock.h"
#include "console/keys.h"

namespace hv {

class Screen;

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the screen model: its cells, the cursor and the cursor's shape.
  virtual void present(const Screen& screen) = 0;
  // Blocks until a key has been read, a signal has been recorded or the
  // deadline has passed (no deadline: no time limit), and appends the keys read.
  // A deadline at or before now reads only what is already waiting.
  virtual void waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) = 0;
  // The signal that has asked the program to end (a terminal that hung up
  // counts as SIGHUP), or 0: the first one recorded.
  virtual int recordedSignal() const = 0;
  // Sounds the terminal bell.
  virtual void bell() = 0;
  // Whether the terminal offers the text screen now: 80 columns, and the 24
  // rows of the game's play.
  virtual bool textScreenAvailable() const = 0;
  // Whether it shows the screen's 25th row too (it has 25 rows); where it
  // does not, the screen shows whole only while row 25 is unused.
  virtual bool showsRow25() const { return true; }
};

}  // namespace hv
