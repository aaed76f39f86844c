// The game's key waits: poll the keyboard, and between two polls block on
// the terminal until a key (or a trap) is there, so a wait never spins.
#include "console/console.h"
#include "game/game_state.h"

namespace hv {

void Game::waitForSpaceBar() {
  while (console_.pollKey() != " ") console_.awaitKey();
}

void Game::waitForAnyKey() {
  while (console_.pollKey().empty()) console_.awaitKey();
}

}  // namespace hv
