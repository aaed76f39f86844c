// The spine of the game: start-up with the title and the intro tune, the loop
// of puzzles, the play-again prompt and the quit operation that F1 runs.
#include <string>

#include "console/console.h"
#include "console/input.h"
#include "console/sound.h"
#include "console/text.h"
#include "console/title_file.h"
#include "game/game_state.h"

namespace hv {
namespace {

constexpr float kTitleLines = 22;
constexpr std::string_view kIntroTune = "O3E4G4B4B4B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2";
constexpr std::string_view kPlayAgainPrompt = "WOULD YOU LIKE TO PLAY AGAIN? ";

}  // namespace

void Game::runGame() {
  console_.clearScreen();
  console_.enableKeyTrap();
  console_.setKeyTrapHandler([this] { quitGame(); });
  console_.selectTextScreen();
  showTitle();
  // Puzzles follow one another in this loop; askPlayAgain returns only on a yes.
  for (;;) {
    startPuzzle();
    askPlayAgain();
  }
}

void Game::showTitle() {
  console_.openInputFile(kTitleFileName);
  float linesRead = 0;
  while (linesRead != kTitleLines) {
    state_.titleLine = console_.readFileLine();
    console_.printText(state_.titleLine, true);
    linesRead += 1;
  }
  sound_.playMusic(kIntroTune);
  console_.clearScreen();
  console_.closeFile();
}

void Game::startPuzzle() {
  selectLevel();
  console_.clearScreen();
  console_.selectTextScreen();
  console_.clearScreen();
  state_.demerits = 0;
  chooseVerse();
  buildBoard();
  runTurnLoop();
}

void Game::askPlayAgain() {
  console_.moveCursor(22, 23);
  state_.playAgainAnswer = input_.inputLine(kPlayAgainPrompt);
  for (const int row : {13, 14, 16}) eraseAt(row, 13, 63);
  eraseAt(22, 23, 44);
  console_.clearScreen();
  state_.maskedLine1.clear();
  state_.maskedLine2.clear();
  const std::string answer = upperCase(state_.playAgainAnswer);
  if (answer == "YES" || answer == "Y") return;
  quitGame();
}

void Game::quitGame() {
  console_.clearScreen();
  console_.endProgram();
}

}  // namespace hv
