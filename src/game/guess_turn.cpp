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
    right = linesMatch(state_.guessLine1, state_.verseLine1) &&
            linesMatch(state_.guessLine2, state_.verseLine2);
  } else {
    console_.moveCursor(18, 1);
    state_.guessLine1 = input_.inputLine("ENTER GUESS: ");
    right = linesMatch(state_.guessLine1, state_.verseLine1);
  }

  if (right) {
    console_.moveCursor(13, 13);
    console_.printText(state_.verseLine1, true);
    console_.moveCursor(14, 13);
    console_.printText(state_.verseLine2, true);
    console_.moveCursor(22, 13);
    console_.printText("CONGRATULATIONS! YOU GOT IT!  PRESS SPACE BAR TO CONTINUE.", true);
    console_.moveCursor(16, 13);
    console_.printText(state_.verseReference, true);
    sound_.playMusic(kWinTune);
    waitForAnyKey();
    console_.moveCursor(18, 1);
    console_.printText(std::string(68, ' '), true);
    console_.moveCursor(19, 4);
    console_.printText(std::string(64, ' '), true);
    console_.moveCursor(22, 7);
    console_.printText(std::string(66, ' '), true);
    return TurnOutcome::Won;
  }

  state_.demerits += 1;
  drawDemeritCount();
  sound_.playTone(100, 10);
  console_.moveCursor(22, 13);
  console_.printText("SORRY, WRONG ANSWER. ", true);
  if (state_.demerits == state_.demeritLimit) return TurnOutcome::Lost;
  console_.moveCursor(22, 36);
  console_.printText("PRESS SPACE BAR TO CONTINUE", true);
  waitForSpaceBar();
  console_.moveCursor(18, 1);
  console_.printText(std::string(68, ' '), true);
  console_.moveCursor(19, 4);
  console_.printText(std::string(64, ' '), true);
  console_.moveCursor(22, 7);
  console_.printText(std::string(64, ' '), true);
  return TurnOutcome::Open;
}

}  // namespace hv
