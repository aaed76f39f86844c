// The verse of a puzzle: drawn from the verse list at every puzzle start. The
// list is the built-in catalogue, read where it lies, or a verse file's.
#include <stdexcept>
#include <string>

#include "game/game_state.h"
#include "verses/verse_random.h"

namespace hv {

void Game::chooseVerse() {
  random_.randomSeedFromClock();
  const double r = random_.randomFraction();
  state_.verseNumber = verseNumberFor(r, verses_.size());
  loadVerse(static_cast<int>(state_.verseNumber));
}

void Game::loadVerse(int n) {
  if (n < 1 || static_cast<std::size_t>(n) > verses_.size()) throw std::out_of_range("no such verse");
  const VerseRecord& entry = verses_[static_cast<std::size_t>(n - 1)];
  state_.verseLine1 = std::string(entry.line1);
  state_.verseLine2 = std::string(entry.line2);
  state_.verseReference = std::string(entry.reference);
}

}  // namespace hv
