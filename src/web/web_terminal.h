// The page's terminal: the screen model painted as an 80x25 grid of code
// page 437 glyphs by page/painter.js, keys from the page's key table
// (page/keys.js) and the bell as a short tone. A wait hands the page its
// deadline and gives control back to the browser (Asyncify) until a key
// arrives or the deadline passes; nothing runs in between.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/keys.h"
#include "console/terminal.h"

namespace hv {

class WebTerminal final : public Terminal {
 public:
  // Hands the page the glyph table and the names of the keys.
  explicit WebTerminal(const Clock& clock);

  void present(const Screen& screen) override;
  void waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) override;
  void bell() override;
  // The page always shows the whole 80x25 grid, scaled to fit.
  bool textScreenAvailable() const override { return true; }
  // The page has no process signals: none is ever recorded.
  int recordedSignal() const override { return 0; }

  // Tells the page that the program has ended, with its exit status and the
  // message a terminal would get on standard error (empty for none).
  void reportEnd(int status, std::string_view message);

 private:
  // Moves the keys the page holds into `keys`; whether there were any.
  bool takeWaitingKeys(std::vector<Key>& keys);

  const Clock& clock_;
};

}  // namespace hv
