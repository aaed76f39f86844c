// The game object: the state record and the services it is given.
#include "game/game_state.h"

namespace hv {

Game::Game(Console& console, Input& input, Sound& sound, VerseRandom& random)
    : console_(console), input_(input), sound_(sound), random_(random) {}

}  // namespace hv
