// The memory rows: the peaks over a whole puzzle and the resident memory at
// the level prompt, for the game, its sound player and both at one moment,
// with no sound server and under the audio capture, beside raw cat and the
// minimal ALSA client.
#include "bench.h"

namespace hv::bench {
namespace {

using Part = Table::Part;

// The peak of one memory figure of a run: the game's, its player's, or of
// both at one moment (not the sum of the two peaks).
std::optional<double> peakOf(const PuzzleFigures& run, Part part, std::uint64_t Memory::*figure) {
  const Memory& memory = part == Part::Game ? run.peak : part == Part::Player ? run.playerPeak : run.totalPeak;
  return static_cast<double>(memory.*figure);
}

// The resident memory at the level prompt, after the sound (the player has ended by then).
std::optional<double> atPromptOf(const PuzzleFigures& run, Part part) {
  if (!run.levelIdle.atPrompt) return std::nullopt;
  const TreeMemory& memory = *run.levelIdle.atPrompt;
  const Memory& chosen = part == Part::Game ? memory.game : part == Part::Player ? memory.player : memory.total();
  return static_cast<double>(chosen.rssKiB);
}

std::string largestResident(const std::vector<PuzzleFigures>& runs) {
  if (runs.empty()) return {};
  std::string text;
  for (const auto& [name, kib] : runs.back().largest)
    text += (text.empty() ? "" : ", ") + name + " " + std::to_string(kib);
  return "; the game's largest resident (KiB): " + text;
}

}  // namespace

void addMemoryRows(const Setting& setting, const Puzzles& puzzles, Table& table) {
  const auto& silent = puzzles.silent;
  const auto& cats = puzzles.cats;
  const struct {
    const char* name;
    std::uint64_t Memory::*figure;
  } kFigures[] = {
      {"peak RSS", &Memory::rssKiB}, {"peak PSS", &Memory::pssKiB}, {"peak USS (private)", &Memory::ussKiB}};
  for (const auto& figure : kFigures) {
    table.addGameAndPlayer(
        {.name = std::string("memory, no sound server: ") + figure.name,
         .unit = "KiB",
         .values = {},
         .floorValues = collect(cats, [&](auto& c) { return static_cast<double>(c.memory.*figure.figure); }),
         .note = "sampled every 5 ms from outside over a whole puzzle; the player forked for the intro tune "
                 "fails to open the device; floor: raw cat" +
                 (figure.figure == &Memory::rssKiB ? largestResident(silent) : std::string())},
        silent, [&](const PuzzleFigures& run, Part part) { return peakOf(run, part, figure.figure); });
  }
  table.addGameAndPlayer({.name = "memory, no sound server: RSS at the level prompt, device closed",
                          .unit = "KiB",
                          .values = {},
                          .target = "<= 3072",
                          .limit = 3072.0,
                          .note = "the machine's own ALSA configuration, no sound server reachable"},
                         silent, atPromptOf);
  if (!setting.options.sound) return;

  const auto& sound = puzzles.sound;
  const auto& clients = puzzles.clients;
  std::vector<double> clientUss;
  for (const auto& c : clients) clientUss.push_back(static_cast<double>(c.peak.ussKiB));
  const double ussFloor = median(clientUss);
  for (const auto& figure : kFigures) {
    const bool uss = figure.figure == &Memory::ussKiB;
    std::optional<bool> verdict;
    if (uss && !sound.empty() && !clients.empty()) {
      double worst = 0;
      for (const auto& p : sound) worst = std::max(worst, static_cast<double>(p.totalPeak.ussKiB));
      verdict = worst <= ussFloor + 768;
    }
    table.addGameAndPlayer(
        {.name = std::string("memory, with sound: ") + figure.name,
         .unit = "KiB",
         .values = {},
         .floorValues = collect(clients, [&](auto& c) { return static_cast<double>(c.peak.*figure.figure); }),
         .target = uss ? "<= floor + 768" : "-",
         .verdictOverride = verdict,
         .note = "ALSA pulse plugin to the capture's daemon; the sum is of both processes sampled at the same "
                 "moment; floor: the minimal ALSA client through the same plugin" +
                 (figure.figure == &Memory::rssKiB ? largestResident(sound) : std::string())},
        sound, [&](const PuzzleFigures& run, Part part) { return peakOf(run, part, figure.figure); });
  }
  table.addGameAndPlayer(
      {.name = "memory, with sound: RSS at the level prompt, device closed",
       .unit = "KiB",
       .values = {},
       .floorValues = collect(
           clients, [](auto& c) { return c.afterClose ? std::optional<double>(c.afterClose->rssKiB) : std::nullopt; }),
       .note = "floor: the client after closing its device"},
      sound, atPromptOf);
}

}  // namespace hv::bench
