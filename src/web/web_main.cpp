// Hidden Verse in the browser. This file wires the page's pieces together:
// its terminal, its clock, its sound output, the console, the inputs and the
// game. It runs once per program instance, which the page starts on the
// player's first key or click; the title file is already in the instance's
// file system by then (fetched by the page).
#include <exception>

#include "console/console.h"
#include "console/input.h"
#include "console/program_end.h"
#include "console/sound.h"
#include "game/game_state.h"
#include "verses/verse_random.h"
#include "web/web_audio_output.h"
#include "web/web_clock.h"
#include "web/web_terminal.h"

namespace {

// Runs the game and returns how it ended, the sound cut and the last screen shown.
hv::ProgramEnd play(hv::WebTerminal& terminal, const hv::Clock& clock) {
  hv::ProgramEnd end;
  hv::WebAudioOutput audio;
  hv::Console console(terminal, clock);
  hv::Sound sound(console, audio);
  hv::Input input(console);
  hv::SystemTimeOfDay timeOfDay;
  hv::VerseRandom random(timeOfDay);
  hv::Game game(console, input, sound, random);
  try {
    game.runGame();
  } catch (const hv::ProgramEnd& caught) {
    end = caught;
  }
  sound.cutOff();
  console.present();
  return end;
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
