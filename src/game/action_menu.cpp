// The action menu and the turn loop: letter turns and guesses until the
// puzzle is won or lost.
#include <string>

#include "console/console.h"
#include "console/input.h"
#include "console/sound.h"
#include "console/text.h"
#include "game/game_state.h"

namespace hv {

void Game::runTurnLoop() {
  for (;;) {
    chooseAction();
    // chooseAction returns only with code 1 or 2, so whatever is not 1 here is a guess.
    const TurnOutcome outcome = state_.actionCode == 1 ? playLetterTurn() : playGuessTurn();
    // Both turns return Lost as soon as demerits reach the limit, without waiting for a key; the
    // pause and the answer come from here.
    if (outcome == TurnOutcome::Lost) showLostPuzzle();
    if (outcome != TurnOutcome::Open) return;
  }
}

void Game::chooseAction() {
  printLineAt(18, 13, "A. SELECT A LETTER                B. MAKE A GUESS");
  console_.moveCursor(20, 28);
  state_.actionChoice = input_.inputLine("SELECT ACTION: ");
  for (;;) {
    const std::string choice = upperCase(state_.actionChoice);
    // The whole answer must match: "a" gives 1, while "AB" or an empty line gives 0 and is asked
    // again.
    state_.actionCode = choice == "A" ? 1 : 0;
    if (choice == "B") state_.actionCode = 2;
    if (state_.actionCode > 0 && state_.actionCode < 3) break;
    sound_.ringBell();
    console_.moveCursor(22, 20);
    state_.actionChoice = input_.inputLine("INVALID SELECTION, TRY AGAIN: ");
  }
  // Clears row 18 before the turn prompts there; 49 is the menu's length, and the next two widths
  // are prompt plus four cells (15 + 4, 30 + 4).
  eraseAt(18, 13, 49);
  eraseAt(20, 28, 19);
  eraseAt(22, 20, 34);
}

}  // namespace hv
