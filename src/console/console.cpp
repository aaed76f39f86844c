// The text console: the game's operations on the screen model, the keyboard
// queue with the F1 trap and the break key, and the ends of the program
// (normal, fatal report, break, signal). The title file's operations are in
// console_files.cpp.
#include "console/console.h"

#include <string>
#include <utility>
#include <vector>

#include "console/program_end.h"
#include "console/terminal.h"

namespace hv {
namespace {

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
// The short moment before the report's key wait, so a key that was being
// typed when the report appeared does not end it unseen.
constexpr Duration kReportPause = std::chrono::milliseconds(400);

// The text pollKey gives for a key: one character, or a zero byte and the
// key's code (the PC keyboard's scan code, for the keys that have one).
std::string keyText(Key key) {
  auto extended = [](int code) { return std::string{'\0', static_cast<char>(code)}; };
  switch (key.code) {
    case KeyCode::Character:
    case KeyCode::Control: return std::string(1, static_cast<char>(key.byte));
    case KeyCode::Enter: return "\r";
    case KeyCode::Backspace: return "\b";
    case KeyCode::Tab: return "\t";
    case KeyCode::Escape: return "\x1b";
    case KeyCode::F1: return extended(59);
    case KeyCode::OtherFunction:
      if (key.byte >= 2 && key.byte <= 10) return extended(58 + key.byte);
      if (key.byte == 11 || key.byte == 12) return extended(122 + key.byte);
      return extended(key.byte);
    case KeyCode::Left: return extended(75);
    case KeyCode::Right: return extended(77);
    case KeyCode::Up: return extended(72);
    case KeyCode::Down: return extended(80);
    case KeyCode::CtrlLeft: return extended(115);
    case KeyCode::CtrlRight: return extended(116);
    case KeyCode::Home: return extended(71);
    case KeyCode::End: return extended(79);
    case KeyCode::CtrlEnd: return extended(117);
    case KeyCode::PageUp: return extended(73);
    case KeyCode::PageDown: return extended(81);
    case KeyCode::Insert: return extended(82);
    case KeyCode::Delete: return extended(83);
    case KeyCode::Break: break;
  }
  return extended(0);
}

}  // namespace

// The title file's read asks between two blocks whether to stop.
Console::Console(Terminal& terminal, const Clock& clock)
    : terminal_(terminal), clock_(clock), file_([this] { return fileReadInterrupted(); }) {}

void Console::clearScreen() {
  checkTraps();
  screen_.clear();
}

void Console::selectTextScreen() {
  checkTraps();
  while (!screenFits()) {
    waitUntil(std::nullopt, [this] { return screenFits() || f1Pending_ || breakPending_; });
    checkTraps();
  }
}

bool Console::screenFits() const {
  return terminal_.textScreenAvailable() && (terminal_.showsRow25() || !screen_.usesRow25());
}

void Console::moveCursor(int row, int column) {
  checkTraps();
  if (row < 1 || row > Screen::kRows || column < 1 || column > Screen::kColumns) {
    reportFatalError("Illegal function call", "moveCursor");
  }
  screen_.moveCursor(row, column);
}

void Console::printText(std::string_view text, bool lineEnd) {
  checkTraps();
  screen_.printText(text, lineEnd);
}

void Console::printNumber(double value, bool lineEnd) {
  checkTraps();
  screen_.printText(formatNumber(value), lineEnd);
}

std::string Console::pollKey() {
  checkTraps();
  if (keys_.empty()) readWaitingKeys();
  if (keys_.empty()) return {};
  return keyText(takeKey());
}

void Console::awaitKey() {
  waitUntil(std::nullopt, [this] { return !keys_.empty() || f1Pending_ || breakPending_; });
}

void Console::enableKeyTrap() {
  checkTraps();
  trapEnabled_ = true;
}

void Console::setKeyTrapHandler(std::function<void()> handler) {
  checkTraps();
  trapHandler_ = std::move(handler);
}

void Console::checkTraps() {
  if (const int signalNumber = terminal_.recordedSignal()) endForSignal(signalNumber);
  if (breakPending_) breakProgram();
  if (f1Pending_) {
    f1Pending_ = false;
    if (trapHandler_) trapHandler_();
  }
}

void Console::endProgram() {
  file_.close();
  present();
  throw ProgramEnd{0, {}};
}

void Console::reportFatalError(std::string_view message, std::string_view place) {
  reportFatalError(message, place, ProgramEnd{1, {}});
}

void Console::reportFatalError(std::string_view message, std::string_view place, std::string report) {
  reportFatalError(message, place, ProgramEnd{1, std::move(report)});
}

void Console::reportFatalError(std::string_view message, std::string_view place, ProgramEnd end) {
  file_.close();
  const std::string located = std::string(message) + " in " + std::string(place);
  screen_.lineEnd();
  screen_.printText(located, false);
  screen_.lineEnd();
  screen_.lineEnd();
  screen_.printText(kHitAnyKey, false);
  awaitKeyToEnd();
  screen_.lineEnd();
  present();
  if (end.message.empty()) end.message = located;
  throw end;
}

void Console::breakProgram() {
  breakPending_ = false;
  // The size notice hides the screen: no report could be read, so the break ends the game at once.
  if (!screenFits()) throw ProgramEnd{130, "break"};
  screen_.printText("*Break*", true);
  screen_.printText(kHitAnyKey, false);
  awaitKeyToEnd();
  screen_.lineEnd();
  present();
  throw ProgramEnd{130, "break"};
}

void Console::awaitKeyToEnd() {
  awaitingEndKey_ = true;
  screen_.setCursorVisible(false);
  waitUntil(now() + kReportPause, nullptr);
  readWaitingKeys();
  keys_.clear();
  f1Pending_ = false;
  breakPending_ = false;
  waitUntil(std::nullopt, [this] { return !keys_.empty() || f1Pending_ || breakPending_; });
}

void Console::endForSignal(int signalNumber) {
  present();
  // The platform that took the signal words its report.
  ProgramEnd end{128 + signalNumber, {}};
  end.signalNumber = signalNumber;
  throw end;
}

void Console::waitUntil(std::optional<Time> deadline, const std::function<bool()>& done) {
  for (;;) {
    if (const int signalNumber = terminal_.recordedSignal()) endForSignal(signalNumber);
    if (done && done()) return;
    // A break while the size notice is up acts at once, whatever the wait
    // (in the ending's own key wait it is just a key).
    if (breakPending_ && !awaitingEndKey_ && !screenFits()) breakProgram();
    if (deadline && now() >= *deadline) return;
    present();
    std::vector<Key> keys;
    terminal_.waitForInput(deadline, keys);
    takeKeys(keys);
  }
}

Key Console::readKey() {
  waitUntil(std::nullopt, [this] { return !keys_.empty() || breakPending_; });
  if (breakPending_) breakProgram();
  return takeKey();
}

void Console::readWaitingKeys() {
  std::vector<Key> keys;
  terminal_.waitForInput(now(), keys);
  takeKeys(keys);
}

Key Console::takeKey() {
  const Key key = keys_.front().key;
  keys_.pop_front();
  return key;
}

bool Console::keyArrivedSince(Time since) const {
  for (const QueuedKey& queued : keys_) {
    if (queued.arrived > since) return true;
  }
  return false;
}

void Console::bell() {
  waitUntil(soundEnd_, nullptr);
  present();
  terminal_.bell();
}

void Console::present() {
  if (screen_.version() == presentedVersion_) return;
  presentedVersion_ = screen_.version();
  terminal_.present(screen_);
}

void Console::takeKeys(std::vector<Key>& keys) {
  const Time arrived = now();
  for (const Key key : keys) {
    if (key.code == KeyCode::Break) {
      breakPending_ = true;
    } else if (key.code == KeyCode::F1 && trapEnabled_) {
      f1Pending_ = true;
    } else {
      keys_.push_back({key, arrived});
    }
  }
  keys.clear();
}

}  // namespace hv
