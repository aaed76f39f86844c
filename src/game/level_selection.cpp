// The level screen: the player's level, asked again until it is 1, 2 or 3,
// and the demerit limit that goes with it.
#include "console/console.h"
#include "console/input.h"
#include "console/sound.h"
#include "game/game_state.h"

namespace hv {

void Game::selectLevel() {
  printLineAt(12, 22, "1. NOVICE     2. ADVANCED     3. EXPERT");
  console_.moveCursor(14, 26);
  state_.level = input_.inputNumber("SELECT LEVEL (1, 2 OR 3): ");
  while (state_.level != 1 && state_.level != 2 && state_.level != 3) {
    sound_.ringBell();
    console_.moveCursor(16, 22);
    state_.level = input_.inputNumber("INVALID ANSWER, TRY AGAIN: ");
  }
  if (state_.level == 1) state_.demeritLimit = 7;
  if (state_.level == 2) state_.demeritLimit = 5;
  if (state_.level == 3) state_.demeritLimit = 3;
}

}  // namespace hv
