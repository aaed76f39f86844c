// The guess turn: the player types the whole verse in one or two lines. A
// right guess wins the puzzle with the win tune; a wrong one costs a demerit.
#include <string>

#include "console/console.h"
#include "console/input.h"
#include "console/sound.h"
#include "console/text.h"
#include "game/game_state.h"

namespace hv {
namespace {

constexpr std::string_view kWinTune = "O4D4D2O3B4B2B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2";

// The line test: the lines match when they are equal upper-cased, or else lower-cased.
bool linesMatch(const std::string& typed, const std::string& verse) {
  if (upperCase(typed) == upperCase(verse)) return true;
  return lowerCase(typed) == lowerCase(verse);
}

}  // namespace

TurnOutcome Game::playGuessTurn() {
  bool right = false;
  if (textLength(state_.verseLine2) > 0) {
    console_.moveCursor(18, 4);
    state_.guessLine1 = input_.inputLine("LINE 1: ");
    console_.moveCursor(19, 4);
    state_.guessLine2 = input_.inputLine("LINE 2: ");
    right = linesMatch(state_.guessLine1, state_.verseLine1) && linesMatch(state_.guessLine2, state_.verseLine2);
  } else {
    console_.moveCursor(18, 1);
    state_.guessLine1 = input_.inputLine("ENTER GUESS: ");
    right = linesMatch(state_.guessLine1, state_.verseLine1);
  }

  if (right) {
    printLineAt(13, 13, state_.verseLine1);
    printLineAt(14, 13, state_.verseLine2);
    printLineAt(22, 13, "CONGRATULATIONS! YOU GOT IT!  PRESS SPACE BAR TO CONTINUE.");
    printLineAt(16, 13, state_.verseReference);
    sound_.playMusic(kWinTune);
    waitForAnyKey();
    eraseAt(18, 1, 68);
    eraseAt(19, 4, 64);
    eraseAt(22, 7, 66);
    return TurnOutcome::Won;
  }

  state_.demerits += 1;
  drawDemeritCount();
  sound_.playTone(100, 10);
  printLineAt(22, 13, "SORRY, WRONG ANSWER. ");
  if (state_.demerits == state_.demeritLimit) return TurnOutcome::Lost;
  printLineAt(22, 36, "PRESS SPACE BAR TO CONTINUE");
  waitForSpaceBar();
  eraseAt(18, 1, 68);
  eraseAt(19, 4, 64);
  eraseAt(22, 7, 64);
  return TurnOutcome::Open;
}

}  // namespace hv
