// The screen rows: a typed key's echo beside raw cat's, the bytes a key and
// a letter turn write, and how long the title and the win hold the screen
// against the game's own schedule.
#include <cstdio>

#include "bench.h"

namespace hv::bench {

// The rows without sound come from the silent runs, with raw cat as their floor where cat has a
// comparable figure. The hold rows are added once for the silent runs and once more for the sound
// runs when that option is on.
void addScreenRows(const Setting& setting, const Puzzles& puzzles, Table& table) {
  const auto& silent = puzzles.silent;
  const auto& cats = puzzles.cats;
  table.add({.name = "typed key: echo round trip",
             .unit = "ms",
             .values = collect(silent, [](auto& p) { return p.echoMs; }),
             .floorValues = collect(cats, [](auto& c) { return c.echoMs; }),
             .judgeMedian = true,
             .note = "median of " + std::to_string(kEchoKeys) + " keys a run; floor: raw cat"});
  // Run i of the game is paired with run i of cat, up to the shorter list, and the floor is taken
  // off before the median is found. An echo of 0.35 ms beside cat's 0.20 ms gives 0.15 ms, within
  // the limit of 0.2. A run without an echo keeps its place as an empty value.
  std::vector<std::optional<double>> own;
  for (std::size_t i = 0; i < silent.size() && i < cats.size(); ++i) {
    own.push_back(silent[i].echoMs ? std::optional<double>(*silent[i].echoMs - cats[i].echoMs) : std::nullopt);
  }
  table.add({.name = "typed key: own time (round trip - floor)",
             .unit = "ms",
             .values = own,
             .target = "<= 0.2 (median)",
             .limit = 0.2,
             .judgeMedian = true});
  table.add({.name = "typed key: bytes written",
             .unit = "bytes",
             .values = collect(silent, [](auto& p) { return p.echoBytesMax; }),
             .floorValues = collect(cats, [](auto& c) { return c.echoBytes; }),
             .target = "<= 8",
             .limit = 8.0,
             .note = "the worst key of the run, its echo alone (not the erase typed after it); floor: raw cat"});
  table.add({.name = "letter turn, a hit: bytes written",
             .unit = "bytes",
             .values = collect(silent, [](auto& p) { return p.letterTurnBytes; }),
             .target = "<= 200",
             .limit = 200.0,
             .note = "the whole turn after the selection prompt and its letter: from the Enter to the erase after "
                     "the space bar and the menu it brings back"});

  const double introHold = setting.reference.introHoldMs;
  const double winHold = setting.reference.winHoldMs;
  for (const bool withSound : {false, true}) {
    if (withSound && !setting.options.sound) continue;
    const auto& runs = withSound ? puzzles.sound : silent;
    const std::string where = withSound ? ", with sound" : ", no sound server";
    // One buffer serves both targets: Row keeps its own string, so the intro row is unaffected
    // when the win's text is written over it.
    char target[40];
    std::snprintf(target, sizeof target, "%.1f +- 5", introHold);
    // The band has two sides, so a hold that is too short misses as well as one that is too long:
    // a schedule of 3000 ms accepts 2995 to 3005.
    table.add({.name = "intro hold on screen" + where,
               .unit = "ms",
               .values = collect(runs, [](auto& p) { return p.introHoldMs; }),
               .target = target,
               .limit = introHold + 5,
               .low = introHold - 5,
               .note = "the title to the level prompt; the length from the game's own schedule"});
    std::snprintf(target, sizeof target, "%.1f +- 5", winHold);
    table.add({.name = "win hold on screen" + where,
               .unit = "ms",
               .values = collect(runs, [](auto& p) { return p.winHoldMs; }),
               .target = target,
               .limit = winHold + 5,
               .low = winHold - 5,
               .note = "the win message to the play-again prompt"});
  }
}

}  // namespace hv::bench
