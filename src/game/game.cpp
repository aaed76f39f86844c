// The game object: the state record, the services it is given, and the two
// ways every game step writes to the screen: a text or a run of blanks at a
// cell, followed by a line end.
#include "game/game_state.h"

#include <string>

#include "console/console.h"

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

}  // namespace hv
