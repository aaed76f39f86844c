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
  walkVerseLines([this](const std::string& verseLine, std::string& maskedLine) {
    const bool blank = midText(verseLine, static_cast<std::size_t>(state_.position), 1) == " ";
    maskedLine += blank ? " " : "-";
  });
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
