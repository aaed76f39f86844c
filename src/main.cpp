// Hidden Verse, a verse-guessing game for the text terminal. This file wires
// the real pieces together: the terminal, the clock, the sound output, the
// console, the inputs and the game. Everything else lives in the core library.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>

#include "console/clock.h"
#include "console/console.h"
#include "console/input.h"
#include "console/ncurses_terminal.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/sound.h"
#include "console/title_folder.h"
#include "game/game_state.h"
#include "verses/verse_random.h"
#if HIDDENVERSE_HAVE_ALSA
#include "console/alsa_output.h"
#endif

namespace {

// The sound output: ALSA where the build has it, silence otherwise.
std::unique_ptr<hv::AudioOutput> makeAudioOutput() {
#if HIDDENVERSE_HAVE_ALSA
  return std::make_unique<hv::AlsaOutput>();
#else
  return std::make_unique<hv::SilentOutput>();
#endif
}

// Runs the game in the terminal and returns how it ended. The terminal is
// restored, and the sound cut, before this returns.
hv::ProgramEnd play() {
  hv::ProgramEnd end;
  hv::SteadyClock clock;
  hv::NcursesTerminal terminal;
  std::unique_ptr<hv::AudioOutput> audio = makeAudioOutput();
  hv::Console console(terminal, clock);
  hv::Sound sound(console, *audio);
  hv::Input input(console, sound);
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
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("hiddenverse: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  hv::enterTitleFolder();
  // Only the character set is taken from the environment: it decides how the
  // screen's glyphs are written. Numbers, messages and the rest stay "C".
  std::setlocale(LC_CTYPE, "");
  hv::installSignalHandlers();
  try {
    const hv::ProgramEnd end = play();
    if (!end.message.empty()) std::fprintf(stderr, "hiddenverse: %s\n", end.message.c_str());
    return end.status;
  } catch (const hv::TerminalUnavailable& error) {
    std::fprintf(stderr, "hiddenverse: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hiddenverse: %s\n", error.what());
    return 1;
  }
}
