// The lost puzzle: a short pause, two low tones, the verse shown as the
// answer, and the space bar before the play-again prompt.
#include <string>

#include "console/console.h"
#include "console/sound.h"
#include "game/game_state.h"

namespace hv {

void Game::showLostPuzzle() {
  sound_.pauseSeconds(1);
  sound_.playTone(75, 10);
  sound_.playTone(39, 15);
  printLineAt(22, 13, "THAT WAS YOUR LAST CHANCE. BETTER LUCK NEXT TIME.");
  printLineAt(13, 13, state_.verseLine1);
  printLineAt(14, 13, state_.verseLine2);
  printLineAt(16, 13, state_.verseReference);
  printLineAt(23, 13, "PRESS SPACE BAR TO CONTINUE");
  waitForSpaceBar();
  eraseAt(22, 13, 49);
  eraseAt(23, 13, 29);
}

}  // namespace hv
