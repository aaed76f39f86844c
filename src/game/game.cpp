// The game object: the state record, the services it is given, the two ways
// every game step writes to the screen (a text or a run of blanks at a cell,
// followed by a line end), and the walk along the verse lines that the board
// and the letter turn share; and the run of the whole game that every
// platform's main starts.
#include <string>

#include "console/console.h"
#include "console/input.h"
#include "console/program_end.h"
#include "console/sound.h"
#include "console/text.h"
#include "game/game_state.h"
#include "verses/verse_random.h"

namespace hv {

Game::Game(Console& console, Input& input, Sound& sound, VerseRandom& random)
    : console_(console), input_(input), sound_(sound), random_(random) {}

void Game::printLineAt(int row, int column, std::string_view text) {
  console_.moveCursor(row, column);
  console_.printText(text, true);
}

void Game::eraseAt(int row, int column, int blanks) {
  printLineAt(row, column, std::string(static_cast<std::size_t>(blanks), ' '));
}

void Game::walkVerseLines(
    const std::function<void(const std::string& verseLine, std::string& maskedLine)>& atPosition) {
  auto walk = [&](const std::string& verseLine, std::string& maskedLine) {
    state_.lineLength = static_cast<float>(textLength(verseLine));
    for (state_.position = 1; state_.position <= state_.lineLength; state_.position += 1) {
      atPosition(verseLine, maskedLine);
    }
  };
  walk(state_.verseLine1, state_.maskedLine1);
  if (!state_.verseLine2.empty()) walk(state_.verseLine2, state_.maskedLine2);
}

ProgramEnd playUntilTheEnd(Console& console, AudioOutput& audio, std::span<const VerseRecord> verses) {
  ProgramEnd end;
  Sound sound(console, audio);
  Input input(console);
  SystemTimeOfDay timeOfDay;
  VerseRandom random(timeOfDay);
  Game game(console, input, sound, random);
  game.useVerses(verses);
  try {
    game.runGame();
  } catch (const ProgramEnd& caught) {
    end = caught;
  }
  sound.cutOff();
  console.present();
  return end;
}

}  // namespace hv
