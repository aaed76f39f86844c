// The fake terminal of the flow tests: it is also the simulated clock, which
// moves only while the game waits. Keys are scripted as a player would type
// them: either when the game asks (one key each time the game waits for a key
// with no time limit), or at a chosen delay after the key before it, whatever
// the game is doing then.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace hv::test {

// Thrown when the game waits with no deadline and nothing left in the script.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the game waits for a key the script does not hold") {}
};

class FakeTerminal final : public Terminal, public Clock {
 public:
  Time now() const override { return now_; }
  void present(const Screen& screen) override;
  void waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) override;
  void bell() override { bells.push_back(now_); }
  bool textScreenAvailable() const override { return textScreen; }
  bool showsRow25() const override { return row25Shown; }
  int recordedSignal() const override { return signal_; }

  // Scripts the characters of `text` (a carriage return is Enter), each typed
  // when the game next waits for a key.
  FakeTerminal& type(std::string_view text);
  // Scripts one key typed when the game next waits for a key.
  FakeTerminal& press(Key key);
  // Scripts the characters of `text`, the first `delay` after the key before
  // it was read, the rest at once, whether or not the game waits for a key.
  FakeTerminal& typeAfter(Duration delay, std::string_view text);
  // Scripts one key `delay` after the key before it was read.
  FakeTerminal& pressAfter(Duration delay, Key key);
  // Scripts a signal `delay` after the key before it was read: recorded by
  // this terminal alone, as a real one records a signal to the process.
  FakeTerminal& raiseAfter(Duration delay, int signalNumber);
  // Scripts a change of the terminal's size `delay` after the key before it
  // was read: from then on textScreenAvailable answers `textScreenFits` and
  // showsRow25 `row25`, and the wait it ends returns, as a resize ends a
  // real terminal's wait.
  FakeTerminal& resizeAfter(Duration delay, bool textScreenFits, bool row25 = true);
  // Keys of the script not yet read.
  std::size_t keysLeft() const { return script_.size(); }

  struct Frame {
    Time at;
    Screen screen;
  };
  // The first frame shown whose row `row` holds `text`, if any.
  const Frame* firstFrameShowing(int row, std::string_view text) const;
  // The last frame shown whose row `row` holds `text`, if any.
  const Frame* lastFrameShowing(int row, std::string_view text) const;

  std::vector<Frame> frames;  // every changed screen shown, in order
  std::vector<Time> bells;    // when the bell sounded
  bool textScreen = true;     // what textScreenAvailable answers
  bool row25Shown = true;     // what showsRow25 answers: false for a terminal of 24 rows
  // How long each read of the terminal takes on the clock (none by default):
  // keys typed before a read then arrive after the moment it began, as on a
  // real terminal.
  Duration readLatency{};
  std::function<void()> onWait;  // called first thing each time the game waits, when set

 private:
  struct Entry {
    bool whenAsked;
    Duration delay;
    Key key;
    int signalNumber = 0;
    std::optional<bool> textScreenFits = std::nullopt;  // a resize, not a key
    bool row25 = true;                                  // and whether it shows row 25
  };
  // Delivers the entries due by now; `asked` when the game waits for a key.
  bool deliverDue(std::vector<Key>& keys, bool asked);
  void deliver(std::vector<Key>& keys);
  Time nextDue() const { return lastDelivery_ + script_.front().delay; }

  Time now_{};
  Time lastDelivery_{};
  std::deque<Entry> script_;
  int signal_ = 0;  // the first signal delivered
};

}  // namespace hv::test
