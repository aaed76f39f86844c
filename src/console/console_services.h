// What the prompted inputs and the sound operations are given of the
// console: the screen, the clock, the one timed wait, the key queue and the
// bell, and the two things an operation does at its edges, the step boundary
// it opens with and the fatal report. Only checkTraps is a step boundary:
// the console's operations that are boundaries too (moveCursor, printText
// and the others) belong to the game, so nothing an input or a tune does
// while it runs can act on a trap by accident.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "console/clock.h"
#include "console/keys.h"

namespace hv {

class Screen;

class ConsoleServices {
 public:
  // --- the edges of an operation ---

  // Acts on a recorded signal, break or F1 press: the step boundary each operation opens with.
  virtual void checkTraps() = 0;
  // Shows the fatal-error report "`message` in `place`" and ends the program with exit status 1.
  [[noreturn]] virtual void reportFatalError(std::string_view message, std::string_view place) = 0;

  // --- the screen and the clock ---

  virtual Screen& screen() = 0;
  virtual Time now() const = 0;

  // --- the one timed wait ---

  // Presents the screen, then blocks, reading keys into the queue and
  // recording F1 and break, until `done` holds or the deadline passes (no
  // deadline: no time limit; no `done`: only the deadline ends it). A
  // recorded signal ends the program from inside the wait.
  virtual void waitUntil(std::optional<Time> deadline, const std::function<bool()>& done) = 0;

  // --- the key queue ---

  // Takes the oldest waiting key, first waiting for one. A break typed before
  // it ends the program instead, as the console's break ending.
  virtual Key readKey() = 0;
  // Reads into the queue whatever the terminal already holds, without waiting.
  virtual void readWaitingKeys() = 0;
  // Whether a waiting key was read after the moment `since` (keys read by
  // then, even at that very moment, do not count).
  virtual bool keyArrivedSince(Time since) const = 0;
  // Whether an F1 press is recorded and not yet acted on.
  virtual bool f1Pending() const = 0;

  // --- the bell ---

  // Sounds the terminal bell once the sound queued so far has ended: every
  // bell of the game waits for the sound.
  virtual void bell() = 0;
  // Tells the bell when the sound queued so far ends; the sound operations keep it up to date.
  virtual void setSoundEnd(Time end) = 0;

 protected:
  ~ConsoleServices() = default;
};

}  // namespace hv
