// The sound rows: what the intro tune costs, what the idle game and its
// player cost while the device is still open and once it has closed (for
// the game, its sound player and both), and the captured tones against the
// game's own schedule, beside the minimal ALSA client and raw cat.
#include <cstdio>

#include "bench.h"

namespace hv::bench {
namespace {

using Part = Table::Part;

// Picks whose usage a figure is about: the game's, the player's, or, for the remaining part, the
// total of both. The helpers below go through it, so one row definition can be worked out for each
// part.
Usage usageOf(const Activity& activity, Part part) {
  return part == Part::Game ? activity.game : part == Part::Player ? activity.player : activity.total();
}
// The helpers share one signature, an Activity and a Part in and a double out, which lets
// addIdleRows pass a rate to openFor as a plain function pointer.
double cpuPercent(const Activity& activity, Part part) { return activity.cpuPercent(usageOf(activity, part)); }
double wakeupsPerSecond(const Activity& activity, Part part) {
  return activity.wakeupsPerSecond(usageOf(activity, part));
}
double cpuMsPerSecond(const Activity& activity, Part part) { return activity.cpuMsPerSecond(usageOf(activity, part)); }
// These last two are plain totals, not divided by time. They suit the closed-device rows, whose
// limits are a count and a number of milliseconds over the whole rest.
double wakeups(const Activity& activity, Part part) { return static_cast<double>(usageOf(activity, part).wakeups); }
double cpuMs(const Activity& activity, Part part) { return usageOf(activity, part).cpuMs; }

// With sound, adds a CPU row and a wake-up row from the sound runs, with the ALSA client as floor.
// Without it, adds a CPU row alone from the silent runs, with no floor, so that column prints as
// "-".
void addTuneRows(const Puzzles& puzzles, bool withSound, Table& table) {
  const auto& runs = puzzles.sound;
  const auto& clients = puzzles.clients;
  if (withSound) {
    // The row's values start empty: the runs and a function from a run and a part to a figure are
    // handed over beside it. The check for empty runs in the note matters because back() on an
    // empty vector is undefined.
    table.addGameAndPlayer(
        {.name = "intro tune, whole, with sound: CPU of one core",
         .unit = "%",
         .values = {},
         .floorValues = collect(clients, [](auto& c) { return c.tune.cpuPercent(c.tune.total()); }),
         .target = "<= 0.5",
         .limit = 0.5,
         .note = "title to the end of the last note's silence; floor: the client from its open to the end of its "
                 "drain; last run: " +
                 (runs.empty() ? std::string() : busiest(runs.back().tune))},
        runs, [](const PuzzleFigures& p, Part part) { return std::optional<double>(cpuPercent(p.tune, part)); });
    table.addGameAndPlayer(
        {.name = "intro tune, whole, with sound: wake-ups",
         .unit = "1/s",
         .values = {},
         .floorValues = collect(clients, [](auto& c) { return c.tune.wakeupsPerSecond(c.tune.total()); }),
         .note = "context switches of all threads; floor: the client"},
        runs, [](const PuzzleFigures& p, Part part) { return std::optional<double>(wakeupsPerSecond(p.tune, part)); });
    return;
  }
  table.addGameAndPlayer({.name = "intro tune, whole, no sound server: CPU of one core",
                          .unit = "%",
                          .values = {},
                          .target = "<= 0.5",
                          .limit = 0.5,
                          .note = "title to the end of the last note's silence; the player fails to open the device"},
                         puzzles.silent, [](const PuzzleFigures& p, Part part) {
                           return std::optional<double>(cpuPercent(p.tune, part));
                         });
}

// After the sound, the device's last open seconds apart, then 10 s at rest.
void addIdleRows(const Setting& setting, const Puzzles& puzzles, Table& table) {
  const auto& sound = puzzles.sound;
  const auto& clients = puzzles.clients;
  const auto& cats = puzzles.cats;
  // Each label goes with a pointer to the member of PuzzleFigures that holds that wait's figures,
  // so the loop body below serves both waits through p.*member.
  const std::vector<std::pair<std::string, IdleFigures PuzzleFigures::*>> waits = {
      {"level prompt", &PuzzleFigures::levelIdle}, {"space-bar wait", &PuzzleFigures::spaceIdle}};
  // Named copies, not structured bindings: clang 14 cannot capture a binding in a lambda.
  for (const auto& wait : waits) {
    const std::string& label = wait.first;
    IdleFigures PuzzleFigures::*const member = wait.second;
    if (setting.options.sound) {
      // Turns a rate helper into the function a row needs. The inner lambda captures by value
      // because it is returned: a reference to the parameter figure would dangle once openFor
      // ends. A run that has no deviceOpen activity yields an empty value, not a zero, so it does
      // not pull the figures down.
      const auto openFor = [&](double (*figure)(const Activity&, Part)) {
        return [=](const PuzzleFigures& p, Part part) {
          return (p.*member).deviceOpen ? std::optional<double>(figure(*(p.*member).deviceOpen, part)) : std::nullopt;
        };
      };
      // How long the device stayed open after the sound, in the last run.
      char seconds[32] = "-";
      // The text stays "-" when there is no sound run or the last one has no deviceOpen activity.
      // The test must come before the dereference, and the emptiness check before back().
      if (!sound.empty() && (sound.back().*member).deviceOpen) {
        std::snprintf(seconds, sizeof seconds, "%.2f", (sound.back().*member).deviceOpen->seconds);
      }
      // The floor is the client's own spell with its device open, so the game is compared with a
      // program in the same state and not with cat, which has no device.
      table.addGameAndPlayer(
          {.name = "idle, " + label + ", device still open: wake-ups",
           .unit = "1/s",
           .values = {},
           .floorValues = collect(clients, [](auto& c) { return c.deviceOpen.wakeupsPerSecond(c.deviceOpen.total()); }),
           .note = std::string("from the sound's end to the device's close (about ") + seconds +
                   " s); floor: the client holding its device open after the drain" +
                   (sound.empty() || !(sound.back().*member).deviceOpen
                        ? std::string()
                        : "; last run: " + busiest(*(sound.back().*member).deviceOpen))},
          sound, openFor(wakeupsPerSecond));
      table.addGameAndPlayer(
          {.name = "idle, " + label + ", device still open: CPU",
           .unit = "ms/s",
           .values = {},
           .floorValues = collect(clients, [](auto& c) { return c.deviceOpen.cpuMsPerSecond(c.deviceOpen.total()); }),
           .note = "floor: the client holding its device open"},
          sound, openFor(cpuMsPerSecond));
    }
    // Both kinds of run are read at their closed activity, which is there without a test, unlike
    // deviceOpen. The sound rows are left out when sound is off; the silent ones are added either
    // way.
    for (const bool withSound : {true, false}) {
      if (withSound && !setting.options.sound) continue;
      const auto& runs = withSound ? sound : puzzles.silent;
      const std::string where = withSound ? "with sound, device closed" : "no sound server";
      // The limit of 1.0 lets a single wake-up through over the whole rest, as the target text
      // says. The lambda here and the one in the CPU row capture by reference, so they must not
      // outlive this turn of the loop.
      table.addGameAndPlayer(
          {.name = "idle 10 s, " + label + ", " + where + ": wake-ups",
           .unit = "count",
           .values = {},
           .floorValues = collect(cats, [](auto& c) { return static_cast<double>(c.idle.total().wakeups); }),
           .target = "0 (1 one-off)",
           .limit = 1.0,
           .note = "context switches of all threads; floor: raw cat" +
                   (runs.empty() ? std::string() : "; last run: " + busiest((runs.back().*member).closed))},
          runs,
          [&](const PuzzleFigures& p, Part part) { return std::optional<double>(wakeups((p.*member).closed, part)); });
      table.addGameAndPlayer({.name = "idle 10 s, " + label + ", " + where + ": CPU",
                              .unit = "ms",
                              .values = {},
                              .floorValues = collect(cats, [](auto& c) { return c.idle.total().cpuMs; }),
                              .target = "~0 (<= 1)",
                              .limit = 1.0,
                              .note = "floor: raw cat"},
                             runs, [&](const PuzzleFigures& p, Part part) {
                               return std::optional<double>(cpuMs((p.*member).closed, part));
                             });
    }
  }
}

// The four length rows take their verdict from the flags SoundCheck holds for each run, not from a
// numeric limit; the gap and first-tone rows after them are added separately.
void addToneRows(const Puzzles& puzzles, Table& table) {
  const auto& sound = puzzles.sound;
  const auto& clients = puzzles.clients;
  // One entry describes a row by two member pointers into SoundCheck: the error to show and the
  // flag that decides the verdict. A new length check needs just another entry in the table below.
  struct ToneRow {
    const char* name;
    std::optional<double> SoundCheck::*value;
    bool SoundCheck::*ok;
    const char* note;
  };
  const ToneRow toneRows[] = {
      {"intro tones, stream: worst length error", &SoundCheck::streamIntroMs, &SoundCheck::streamIntroOk,
       "as written to ALSA"},
      {"all tones, stream: worst length error", &SoundCheck::streamAllMs, &SoundCheck::streamAllOk,
       "intro, letter turns, wrong guesses, win tune"},
      {"intro tones, timeline: worst length error", &SoundCheck::timelineIntroMs, &SoundCheck::timelineIntroOk,
       "as played, in real time"},
      {"all tones, timeline: worst length error", &SoundCheck::timelineAllMs, &SoundCheck::timelineAllOk, ""},
  };
  for (const ToneRow& t : toneRows) {
    // The separator is added only after a note with text, so the last entry, whose note is empty,
    // starts straight with "floor:".
    std::string note = std::string(t.note) + (t.note[0] != '\0' ? "; " : "") +
                       "floor: the client's intro tones; expected tones from the game's own code";
    // One failed run fails the row. With no runs the flag would stay true, so the override below
    // is left empty in that case and no pass is claimed.
    bool allOk = true;
    for (auto& p : sound) {
      allOk = allOk && p.sound.*(t.ok);
      // Only the first line of a failed run's problems goes into the note: "a\nb" gives "a".
      // Without a line break find() returns npos, and substr then takes the whole text.
      if (!(p.sound.*(t.ok))) note += "; " + p.sound.problems.substr(0, p.sound.problems.find('\n'));
    }
    // The target is text for the reader. No limit is set, as the allowance can differ from 1 ms;
    // the override carries the decision.
    table.add({.name = t.name,
               .unit = "ms",
               .values = collect(sound, [&](auto& p) { return p.sound.*(t.value); }),
               .floorValues = collect(clients, [&](auto& c) { return c.sound.*(t.value); }),
               .target = "<= 1 (or T/4)",
               .verdictOverride = sound.empty() ? std::nullopt : std::optional<bool>(allOk),
               .note = note});
  }
  // This row has neither target nor limit, so judge() marks it "n/a" when it has figures. The
  // values are the longest gap of each run, while the count in the note is from the last run
  // alone.
  table.add({.name = "tones, stream: longest gap the schedule does not have",
             .unit = "ms",
             .values = collect(sound, [](auto& p) { return p.sound.longestStrayGapMs; }),
             .floorValues = collect(clients, [](auto& c) { return c.sound.longestStrayGapMs; }),
             .note = "silence between tones that follow one another in the schedule: the game appended late; "
                     "count (last run): " +
                     (sound.empty() ? std::string("-") : std::to_string(sound.back().sound.strayGaps))});
  // Unlike the length rows, this one has a plain limit, so judge() compares the figures with 50 ms
  // itself.
  table.add({.name = "first tone: ask to sound",
             .unit = "ms",
             .values = collect(sound, [](auto& p) { return p.sound.firstToneMs; }),
             .floorValues = collect(clients, [](auto& c) { return c.sound.firstToneMs; }),
             .target = "<= 50",
             .limit = 50.0,
             .note = "the title on screen to the first tone in the timeline; floor: the client, from just before its "
                     "open"});
}

}  // namespace

// Rows are printed in the order they are added, so the order of these calls is the order in the
// table. With sound off, the silent idle and tune rows remain.
void addSoundRows(const Setting& setting, const Puzzles& puzzles, Table& table) {
  addIdleRows(setting, puzzles, table);
  if (setting.options.sound) addTuneRows(puzzles, true, table);
  addTuneRows(puzzles, false, table);
  if (setting.options.sound) addToneRows(puzzles, table);
}

}  // namespace hv::bench
