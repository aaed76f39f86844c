// What the game itself says a benchmark run should see, taken from the
// program's own code rather than written down here: the run's keys are
// played again through the game over the flow tests' fake terminal and
// simulated clock, with the verse the real run drew, and the sound it
// schedules and the screens it shows give the expected tones, the title
// screen and the lengths of the holds.
#pragma once

#include <string>
#include <vector>

#include "console/music.h"

namespace hv::bench {

struct ScheduledSound {
  SoundElement element;
  double startMs;  // from the first screen (the title)
  double endMs() const { return startMs + element.units * 2.5; }
};

struct GameModel {
  std::vector<std::string> titleRows;  // rows 1 to 22 of the first screen, trailing blanks removed
  std::vector<ScheduledSound> sounds;  // every element scheduled, in order
  std::size_t introElements = 0;       // how many of them are the intro tune
  double introHoldMs = 0;              // title to the level prompt
  double introEndMs = 0;               // title to the end of the intro tune's last element
  double winHoldMs = 0;                // the win message to the play-again prompt
  double winSoundAfterMs = 0;          // the win message to the end of the win tune
  double hitSoundAfterMs = 0;          // a hit's space-bar prompt to the end of its tones
};

// One step of a run: keys typed when the game waits for them with all its
// sound over, or at once after the step before (as the key that waits in
// the keyboard buffer while the win tune holds the game).
struct Step {
  std::string keys;
  bool atOnce = false;
};

// Plays the run's steps through the game with `verse` (1 to 100) drawn for
// the puzzle and `title` as HMX.TXT. Throws std::runtime_error when the
// steps do not lead the game to its end.
GameModel modelRun(const std::string& title, int verse, const std::vector<Step>& steps);

// The tones of the model, in order.
std::vector<ScheduledSound> modelTones(const GameModel& model);

}  // namespace hv::bench
