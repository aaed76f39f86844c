// The verse of a puzzle: drawn from the catalogue at every puzzle start.
#include <string>

#include "game/game_state.h"
#include "verses/verse_catalogue.h"
#include "verses/verse_random.h"

namespace hv {

void Game::chooseVerse() {
  random_.randomSeedFromClock();
  const double r = random_.randomFraction();
  state_.verseNumber = verseNumberFor(r);
  loadVerse(static_cast<int>(state_.verseNumber));
}

void Game::loadVerse(int n) {
  const VerseRecord& entry = verseCatalogue.at(static_cast<std::size_t>(n - 1));
  state_.verseLine1 = std::string(entry.line1);
  state_.verseLine2 = std::string(entry.line2);
  state_.verseReference = std::string(entry.reference);
}

}  // namespace hv
