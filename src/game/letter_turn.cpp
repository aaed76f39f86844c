// The letter turn: the player names a character; a vowel costs a demerit,
// every place of it in the verse is uncovered, and finding none costs one.
#include <string>

#include "console/console.h"
#include "console/input.h"
#include "console/letters.h"
#include "console/sound.h"
#include "console/text.h"
#include "game/game_state.h"

namespace hv {
namespace {

// The vowel charge: the selection, upper- and lower-cased, is a run of
// "AEIOU" or of "aeiou" (the empty text is one), or it is one vowel with an accent.
bool chargedAsVowel(const std::string& upper, const std::string& lower) {
  if (findText("AEIOU", upper) > 0 || findText("aeiou", lower) > 0) return true;
  return textLength(upper) == 1 && isVowel(static_cast<std::uint8_t>(upper[0]));
}

}  // namespace

TurnOutcome Game::playLetterTurn() {
  console_.moveCursor(18, 28);
  state_.letterUpper = input_.inputLine("ENTER YOUR SELECTION: ");
  state_.letterUpper = upperCase(state_.letterUpper);
  state_.letterLower = lowerCase(state_.letterUpper);
  if (chargedAsVowel(state_.letterUpper, state_.letterLower)) state_.demerits += 1;
  drawDemeritCount();
  if (state_.demerits == state_.demeritLimit) return TurnOutcome::Lost;

  // Uncovers every place that holds the selection, in the verse's own case.
  state_.matchCount = 0;
  walkVerseLines([this](const std::string& verseLine, std::string& maskedLine) {
    const auto at = static_cast<std::size_t>(state_.position);
    const std::string character = midText(verseLine, at, 1);
    if (character == state_.letterUpper || character == state_.letterLower) {
      if (!overwriteText(maskedLine, at, 1, character)) {
        console_.reportFatalError("Illegal function call", "playLetterTurn");
      }
      state_.matchCount += 1;
    }
  });

  if (state_.matchCount > 0) {
    drawBoard();
    console_.moveCursor(20, 28);
    if (state_.matchCount > 1) {
      console_.printText("CORRECT! THERE ARE ", false);
      console_.printNumber(state_.matchCount, false);
      console_.printText(" ", false);
      console_.printText(state_.letterUpper, false);
      console_.printText("'S.", true);
    } else {
      console_.printText("CORRECT! THERE IS 1 ", false);
      console_.printText(state_.letterUpper, false);
      console_.printText(".", true);
    }
    sound_.playTone(800, 3);
    sound_.playTone(1000, 3);
    sound_.playTone(1200, 10);
  } else {
    state_.demerits += 1;
    sound_.playTone(100, 10);
    console_.moveCursor(20, 28);
    console_.printText("OOPS, THERE ARE NO ", false);
    console_.printText(state_.letterUpper, false);
    console_.printText("'S. ", false);
    drawDemeritCount();
    if (state_.demerits == state_.demeritLimit) return TurnOutcome::Lost;
  }

  printLineAt(22, 28, "PRESS SPACE BAR TO CONTINUE");
  waitForSpaceBar();
  eraseAt(20, 28, 39);
  eraseAt(22, 28, 28);
  eraseAt(18, 28, 39);
  return TurnOutcome::Open;
}

}  // namespace hv
