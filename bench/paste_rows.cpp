// The paste rows: a paste of 1 MiB of letters at the guess prompt, of which
// the answer takes 255 and the line editor refuses the rest with a bell
// each: the processor time the game spends on it, and the bells the
// terminal is sent for it (the bells of one read of the input go out as one).
#include <signal.h>

#include "bench.h"

namespace hv::bench {
namespace {

using namespace std::chrono_literals;
using e2e::PtySession;
using e2e::SessionOptions;

constexpr std::size_t kPasteBytes = 1u << 20;

// Plays to the guess prompt, pastes, ends the answer and times it all.
PasteFigures pasteOnce(const Setting& setting) {
  SessionOptions options{setting.dir.path()};
  options.program = setting.options.paths.game;
  options.environment = noServerEnvironment(setting.dir);
  PtySession session(options);
  require(session.waitForTextAt(14, 26, "SELECT LEVEL (1, 2 OR 3): ", 30s), "no level prompt", session);
  session.send("1\r");
  require(session.waitForTextAt(20, 28, "SELECT ACTION: ", 10s), "no action menu", session);
  session.send("B\r");
  require(session.waitUntil(
              [&] {
                return session.screenText().find("LINE 1: ") != std::string::npos ||
                       session.screenText().find("ENTER GUESS: ") != std::string::npos;
              },
              10s),
          "no guess prompt", session);
  require(session.waitForQuiet(200ms), "output goes on at the guess prompt", session);
  const auto before = session.cpuTimeSoFar();
  const int bellsBefore = session.bells();
  session.paste(std::string(kPasteBytes, 'a'));
  // Enter ends the answer once every key before it is taken: a wrong guess, or the second line's prompt.
  session.send("\r");
  require(session.waitUntil(
              [&] {
                return session.screenText().find("SORRY, WRONG ANSWER.") != std::string::npos ||
                       session.screenText().find("LINE 2: ") != std::string::npos;
              },
              60s),
          "the paste was never taken", session);
  require(session.waitForQuiet(200ms), "output goes on after the paste", session);
  const auto after = session.cpuTimeSoFar();
  PasteFigures figures;
  if (before && after) figures.cpuSeconds = std::chrono::duration<double>(*after - *before).count();
  figures.bells = session.bells() - bellsBefore;
  session.signal(SIGTERM);
  session.waitForExit(10s);
  return figures;
}

}  // namespace

std::vector<PasteFigures> measurePastes(const Setting& setting) {
  std::vector<PasteFigures> pastes;
  if (setting.options.runs <= 0) return pastes;
  progress("paste: " + std::to_string(setting.options.runs) + " pastes of 1 MiB at the guess prompt");
  for (int n = 0; n < setting.options.runs; ++n) pastes.push_back(pasteOnce(setting));
  return pastes;
}

void addPasteRows(const std::vector<PasteFigures>& pastes, Table& table) {
  table.add({.name = "paste of 1 MiB at the guess prompt: CPU",
             .unit = "s",
             .values = collect(pastes, [](auto& p) { return p.cpuSeconds; }),
             .target = "< 1",
             .limit = 1.0,
             .note = "the game's processor time from the paste to the verdict on the answer (255 letters taken, "
                     "the rest refused with a bell each)"});
  table.add({.name = "paste of 1 MiB at the guess prompt: bells sent",
             .unit = "bells",
             .values = collect(pastes, [](auto& p) { return std::optional<double>(p.bells); }),
             .note = "BEL bytes the terminal got for the 1,048,321 refused keys: the bells of one read of the input "
                     "go out as one"});
}

}  // namespace hv::bench
