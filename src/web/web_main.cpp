// Hidden Verse in the browser. This file wires the page's pieces together:
// its terminal, its clock and its sound output, under the console the game
// plays on. It runs once per program instance, which the page starts on the
// player's first key or click; the title file is already in the instance's
// file system by then (fetched by the page).
#include <exception>

#include "console/console.h"
#include "console/program_end.h"
#include "game/game_state.h"
#include "web/web_audio_output.h"
#include "web/web_clock.h"
#include "web/web_terminal.h"

namespace {

// Runs the game and returns how it ended, the sound cut and the last screen shown.
hv::ProgramEnd play(hv::WebTerminal& terminal, const hv::Clock& clock) {
  hv::WebAudioOutput audio;
  hv::Console console(terminal, clock);
  return hv::playUntilTheEnd(console, audio);
}

}  // namespace

int main() {
  hv::WebClock clock;
  hv::WebTerminal terminal(clock);
  hv::ProgramEnd end;
  try {
    end = play(terminal, clock);
  } catch (const std::exception& error) {
    end = hv::ProgramEnd{1, error.what()};
  }
  terminal.reportEnd(end.status, end.message);
  return end.status;
}
