// The game: the one record of game-wide state and the operations that act on
// it. Each operation takes no arguments and lives in the file of its step:
//
//   game_loop.cpp        runGame, showTitle, startPuzzle, askPlayAgain, quitGame
//   level_selection.cpp  selectLevel
//   choose_verse.cpp     chooseVerse (and loadVerse), from the verse list
//   board.cpp            buildBoard, drawDemeritCount, drawBoard
//   action_menu.cpp      runTurnLoop, chooseAction
//   letter_turn.cpp      playLetterTurn
//   guess_turn.cpp       playGuessTurn
//   lost_puzzle.cpp      showLostPuzzle
//   key_waits.cpp        waitForSpaceBar, waitForAnyKey
//   game.cpp             the game object, its two screen-writing helpers and
//                        the walk along the verse lines; playUntilTheEnd
//
// The game never reads the screen back: what it decides, it decides from GameState.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "verses/verse_catalogue.h"

namespace hv {

class AudioOutput;
class Console;
class Input;
class Sound;
class VerseRandom;
struct ProgramEnd;

// Numbers are single-precision reals holding whole values, as the game's own
// arithmetic is; `verseNumber` is double precision. All zero and empty at start.
struct GameState {
  std::string titleLine;        // the title-file line just read; showTitle
  float level = 0;              // chosen level, 1 to 3; selectLevel
  float demeritLimit = 0;       // count at which the puzzle is lost: 7, 5 or 3; selectLevel
  float demerits = 0;           // demerits of the current puzzle; startPuzzle (0), letter and guess turns
  double verseNumber = 0;       // entry of the verse list drawn for the puzzle, 1 to its count; chooseVerse
  std::string verseLine1;       // first or only line of the verse; loadVerse
  std::string verseLine2;       // second line; empty for a one-line verse; loadVerse
  std::string verseReference;   // the verse's reference; loadVerse
  std::string maskedLine1;      // board line 1, hidden characters as "-"; buildBoard, playLetterTurn, askPlayAgain
  std::string maskedLine2;      // board line 2; same writers
  std::string actionChoice;     // answer typed at the action menu; chooseAction
  float actionCode = 0;         // 1 letter, 2 guess, 0 refused; chooseAction
  std::string letterUpper;      // the selection upper-cased; playLetterTurn
  std::string letterLower;      // letterUpper lower-cased; playLetterTurn
  float matchCount = 0;         // places found in the current letter turn; playLetterTurn
  float position = 0;           // scan position, 1-based; buildBoard, playLetterTurn
  float lineLength = 0;         // length of the line scanned; buildBoard, playLetterTurn
  std::string guessLine1;       // the typed guess, first or only line; playGuessTurn
  std::string guessLine2;       // the typed guess, second line; playGuessTurn
  std::string playAgainAnswer;  // answer at the play-again prompt, as typed; askPlayAgain
};

// How a turn ended.
enum class TurnOutcome { Open, Won, Lost };

class Game {
 public:
  Game(Console& console, Input& input, Sound& sound, VerseRandom& random);

  const GameState& state() const { return state_; }

  // Draws the puzzles from `verses` (1 to 10,000 of them, which the caller
  // keeps while the game runs) in place of the built-in catalogue, which is
  // the game's list until then.
  void useVerses(std::span<const VerseRecord> verses) { verses_ = verses; }

  // --- game_loop.cpp ---
  // Clears the screen, sets the F1 trap, shows the title and plays puzzles until the player stops.
  [[noreturn]] void runGame();
  // Prints the first 22 lines of the title file and plays the intro tune.
  void showTitle();
  // One puzzle: the level, a fresh board, the turn loop and its ending.
  void startPuzzle();
  // Asks whether to play again; returns on a yes, quits otherwise.
  void askPlayAgain();
  // Clears the screen and ends the program with exit status 0.
  [[noreturn]] void quitGame();

  // --- level_selection.cpp ---
  // The level screen: sets level and demeritLimit.
  void selectLevel();

  // --- choose_verse.cpp ---
  // Draws a verse for the puzzle and loads it.
  void chooseVerse();

  // --- board.cpp ---
  // Draws the demerit panel and the masked verse lines.
  void buildBoard();
  // Shows the demerit count at row 6, column 67.
  void drawDemeritCount();
  // Shows the masked lines at rows 13 and 14.
  void drawBoard();

  // --- action_menu.cpp ---
  // Turns until the puzzle is won or lost (a loss shows the lost puzzle).
  void runTurnLoop();
  // The action menu: sets actionCode to 1 or 2.
  void chooseAction();

  // --- letter_turn.cpp ---
  // One selected character: the vowel charge, the scan, the hit or the miss.
  TurnOutcome playLetterTurn();

  // --- guess_turn.cpp ---
  // One guess at the whole verse: the win, or a wrong guess.
  TurnOutcome playGuessTurn();

  // --- lost_puzzle.cpp ---
  // The pause, the two low tones, the verse shown, and the space bar.
  void showLostPuzzle();

  // --- key_waits.cpp ---
  // Polls the keyboard until the space bar; every other key is dropped.
  void waitForSpaceBar();
  // Polls the keyboard until any key.
  void waitForAnyKey();

 private:
  // --- game.cpp ---
  // Moves the cursor to a cell and prints a text there with a line end.
  void printLineAt(int row, int column, std::string_view text);
  // Erases a run of `blanks` cells from a cell by printing blanks with a line end.
  void eraseAt(int row, int column, int blanks);
  // Walks the verse lines position by position (`position` and `lineLength`
  // of GameState), the second line only for a two-line verse, calling
  // `atPosition` with each verse line and its masked line.
  void walkVerseLines(const std::function<void(const std::string& verseLine, std::string& maskedLine)>& atPosition);

  // --- choose_verse.cpp ---
  // Copies entry n (1 to the list's count) of the verse list into the verse fields.
  void loadVerse(int n);

  GameState state_;
  Console& console_;
  Input& input_;
  Sound& sound_;
  VerseRandom& random_;
  std::span<const VerseRecord> verses_ = verseCatalogue;
};

// What every platform runs: the game on `console`, its sound through `audio`,
// its puzzles drawn from `verses` (the built-in catalogue unless a verse file
// gave others) with the draw seeded from the time of day, until it ends.
// Returns how it ended, once the sound is cut off and the last screen presented.
ProgramEnd playUntilTheEnd(Console& console, AudioOutput& audio, std::span<const VerseRecord> verses = verseCatalogue);

}  // namespace hv
