// The flow-test harness: the real console, inputs, sound schedule and game
// over the fake terminal, the simulated clock and a recording sound output,
// run in a folder of its own that holds a title file.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "console/program_end.h"
#include "console/sound.h"
#include "game/game_state.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"
#include "verses/verse_random.h"

namespace hv::test {

// Records every element the sound schedule hands over, with its start time.
class RecordingOutput final : public AudioOutput {
 public:
  struct Scheduled {
    SoundElement element;
    Time start;
  };
  void schedule(const SoundElement& element, Time start) override { scheduled.push_back({element, start}); }
  void cutOff() override {}

  // The tones only, in order.
  std::vector<Scheduled> tones() const;

  std::vector<Scheduled> scheduled;
};

// A time of day that never changes.
class FixedTimeOfDay final : public TimeOfDay {
 public:
  double secondsSinceMidnight() const override { return 0; }
};

// A draw that picks the verses of a list in turn (the last one again when
// the list runs out), out of the game's `listSize` verses.
class ChosenVerses final : public VerseRandom {
 public:
  ChosenVerses() : VerseRandom(timeOfDay_) {}
  void randomSeedFromClock() override { ++seeds; }
  double randomFraction() override;

  std::vector<int> verses{1};
  std::size_t listSize = 100;
  int seeds = 0;

 private:
  FixedTimeOfDay timeOfDay_;
  std::size_t next_ = 0;
};

// The console, the inputs and the sound over the fake terminal and a recording output.
struct ConsoleRig {
  FakeTerminal terminal;
  Console console{terminal, terminal};
  RecordingOutput audio;
  Sound sound{console, audio};
  Input input{console};
};

// A title file of `lines` lines "TITLE LINE n", each ended by CR LF.
std::string titleText(int lines);

// The bytes of code page 437 that UTF-8 `text` shows, as the screen and the keys hold them.
std::string cp437Text(std::string_view text);

// A moment soon after the intro tune, which holds the game for 9.9375 s from
// the start (its last silence ends at 11 s): a player who answers the level
// screen then finds it waiting, and every tone from then on is the puzzle's.
inline constexpr Duration kAfterTheIntroTune = std::chrono::seconds(11);

class GameHarness : public ConsoleRig {
  TempDir folder_{"hv-flow"};  // first, so it outlives everything that runs in it

 public:
  // Runs in a fresh folder holding `title` as HMX.TXT (no file when nullopt).
  explicit GameHarness(std::optional<std::string> title = titleText(22));
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  // Runs the game until it ends and returns how it ended.
  ProgramEnd run();
  // Plays from `list` (kept by the caller) in place of the built-in verses.
  void useVerses(std::span<const VerseRecord> list);

  // Row `row` of the screen without its trailing blanks.
  std::string row(int row) const;
  double seconds() const;  // simulated time since the start

  const std::filesystem::path folder;  // the folder the game runs in
  ChosenVerses verses;
  Game game{console, input, sound, verses};

 private:
  std::filesystem::path previousFolder_;
};

}  // namespace hv::test
