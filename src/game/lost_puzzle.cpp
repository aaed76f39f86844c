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
  console_.moveCursor(22, 13);
  console_.printText("THAT WAS YOUR LAST CHANCE. BETTER LUCK NEXT TIME.", true);
  console_.moveCursor(13, 13);
  console_.printText(state_.verseLine1, true);
  console_.moveCursor(14, 13);
  console_.printText(state_.verseLine2, true);
  console_.moveCursor(16, 13);
  console_.printText(state_.verseReference, true);
  console_.moveCursor(23, 13);
  console_.printText("PRESS SPACE BAR TO CONTINUE", true);
  waitForSpaceBar();
  console_.moveCursor(22, 13);
  console_.printText(std::string(49, ' '), true);
  console_.moveCursor(23, 13);
  console_.printText(std::string(29, ' '), true);
}

}  // namespace hv
