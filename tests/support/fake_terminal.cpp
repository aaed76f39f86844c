// The fake terminal and simulated clock of the flow tests.
#include "support/fake_terminal.h"

#include <algorithm>

namespace hv::test {
namespace {

// Plays a scripted queue of keys, signals and resizes to the game while serving as its clock. The
// scripting calls append entries; waitForInput moves time forward and hands entries out through
// deliverDue and deliver, and each delivery restarts the delay of the entry behind it. Shown
// frames are kept with their times, so tests can search them after the run.
Key keyFor(char c) { return c == '\r' ? Key::of(KeyCode::Enter) : Key::character(static_cast<std::uint8_t>(c)); }

}  // namespace

void FakeTerminal::present(const Screen& screen) { frames.push_back({now_, screen}); }

const FakeTerminal::Frame* FakeTerminal::firstFrameShowing(int row, std::string_view text) const {
  for (const Frame& frame : frames) {
    if (frame.screen.rowText(row).find(text) != std::string::npos) return &frame;
  }
  return nullptr;
}

FakeTerminal& FakeTerminal::type(std::string_view text) {
  for (const char c : text) press(keyFor(c));
  return *this;
}

FakeTerminal& FakeTerminal::press(Key key) {
  script_.push_back({true, Duration::zero(), key});
  return *this;
}

FakeTerminal& FakeTerminal::typeAfter(Duration delay, std::string_view text) {
  for (const char c : text) {
    pressAfter(delay, keyFor(c));
    // Only the first character carries the delay; the rest fall due the moment the one before them
    // is delivered.
    delay = Duration::zero();
  }
  return *this;
}

FakeTerminal& FakeTerminal::pressAfter(Duration delay, Key key) {
  script_.push_back({false, delay, key});
  return *this;
}

FakeTerminal& FakeTerminal::raiseAfter(Duration delay, int signalNumber) {
  script_.push_back({false, delay, Key{}, signalNumber});
  return *this;
}

FakeTerminal& FakeTerminal::resizeAfter(Duration delay, bool textScreenFits, bool row25) {
  script_.push_back({false, delay, Key{}, 0, textScreenFits, row25});
  return *this;
}

const FakeTerminal::Frame* FakeTerminal::lastFrameShowing(int row, std::string_view text) const {
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
    if (frame->screen.rowText(row).find(text) != std::string::npos) return &*frame;
  }
  return nullptr;
}

void FakeTerminal::deliver(std::vector<Key>& keys) {
  const Entry entry = script_.front();
  script_.pop_front();
  lastDelivery_ = now_;
  if (entry.textScreenFits) {
    textScreen = *entry.textScreenFits;
    row25Shown = entry.row25;
  } else if (entry.signalNumber != 0) {
    if (signal_ == 0) signal_ = entry.signalNumber;
  } else {
    keys.push_back(entry.key);
  }
}

bool FakeTerminal::deliverDue(std::vector<Key>& keys, bool asked) {
  bool delivered = false;
  // A recorded signal is not cleared, so entries behind it stay in the script.
  while (!script_.empty() && signal_ == 0) {
    if (script_.front().whenAsked) {
      // A player who answers when asked types one key per wait.
      if (!asked || delivered) break;
    } else if (nextDue() > now_) {
      break;
    }
    deliver(keys);
    delivered = true;
  }
  return delivered;
}

void FakeTerminal::waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) {
  if (onWait) onWait();
  now_ += readLatency;
  const bool asked = !deadline;
  if (deliverDue(keys, asked) || signal_ != 0) return;
  if (deadline && *deadline <= now_) return;
  // An entry that waits to be asked cannot end a timed wait, so time jumps to the deadline.
  // Without a deadline deliverDue has already taken such an entry, so the throw means an empty
  // script.
  if (script_.empty() || script_.front().whenAsked) {
    if (!deadline) throw ScriptExhausted();
    now_ = *deadline;
    return;
  }
  const Time due = nextDue();
  // On a tie the entry wins: due at 5 ms with a deadline of 5 ms, it is delivered.
  if (deadline && *deadline < due) {
    now_ = *deadline;
    return;
  }
  now_ = std::max(now_, due);
  deliverDue(keys, asked);
}

}  // namespace hv::test
