// The puzzle board: the demerit panel in the upper right corner and the
// verse lines with every character but a blank hidden behind a dash.
#include "console/console.h"
#include "console/text.h"
#include "game/game_state.h"

namespace hv {

void Game::buildBoard() {
  printLineAt(4, 65, "DEMERIT");
  printLineAt(5, 66, "COUNT");
  drawDemeritCount();
  auto mask = [this](const std::string& verseLine, std::string& maskedLine) {
    state_.lineLength = static_cast<float>(textLength(verseLine));
    for (state_.position = 1; state_.position <= state_.lineLength; state_.position += 1) {
      const bool blank = midText(verseLine, static_cast<std::size_t>(state_.position), 1) == " ";
      maskedLine += blank ? " " : "-";
    }
  };
  mask(state_.verseLine1, state_.maskedLine1);
  if (!state_.verseLine2.empty()) mask(state_.verseLine2, state_.maskedLine2);
  drawBoard();
}

void Game::drawDemeritCount() {
  console_.moveCursor(6, 67);
  console_.printNumber(state_.demerits, true);
}

void Game::drawBoard() {
  printLineAt(13, 13, state_.maskedLine1);
  printLineAt(14, 13, state_.maskedLine2);
}

}  // namespace hv
