// The parts of the benchmark and what they share. The runner
// (bench_main.cpp) takes its steps in order: it measures the start-up
// (startup_rows.cpp) and with the largest verse file (verse_file_rows.cpp), plays the puzzles beside their floors
// (puzzle_runs.cpp), pastes at the guess prompt (paste_rows.cpp), and turns
// what they measured into the memory, sound, screen and paste rows
// (memory_rows.cpp, sound_rows.cpp, screen_rows.cpp, paste_rows.cpp) of one
// table (table.cpp). Every figure of the game that has a sound player in it
// counts the game, the player and their sum.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_model.h"
#include "probes.h"
#include "pty_session.h"
#include "syscall_trace.h"

namespace hv::bench {

// ---------------------------------------------------------------- the run

struct Paths {
  std::string game = HIDDENVERSE_BINARY;
  std::string floorClient = HIDDENVERSE_FLOOR_CLIENT;
  std::filesystem::path title = HIDDENVERSE_TITLE_FILE;
};

struct Options {
  Paths paths;
  int runs = 3;
  int starts = 10;
  int traces = 3;
  bool sound = true;
  std::filesystem::path json;
  std::filesystem::path keep;  // where the captures and traces are kept, if anywhere
};

// What every step of the run is given: its options, the scratch folder with
// the title file, and the game's own model of a winning run.
struct Setting {
  const Options& options;
  const e2e::TempDir& dir;
  const GameModel& reference;
};

// Milliseconds of a length; the moment `milliseconds` after `t`.
double ms(Clock::duration d);
Clock::time_point after(Clock::time_point t, double milliseconds);
// The median, 0 for none.
double median(std::vector<double> values);
// Writes a line of progress on standard error.
void progress(const std::string& text);
// A step that must succeed, or the run is broken and says where.
void require(bool ok, const std::string& what, const e2e::PtySession& session);
// Reads output until `done` holds, looking every `step` even when nothing comes.
bool pumpUntil(e2e::PtySession& session, const std::function<bool()>& done, Clock::duration timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(20));
// Reads output until a moment.
void pumpTo(e2e::PtySession& session, Clock::time_point moment);
// The environment with no sound server reachable: the machine's own ALSA
// configuration, and a server address where nothing listens.
std::vector<std::string> noServerEnvironment(const e2e::TempDir& dir);

// A row without its trailing blanks.
std::string rtrim(std::string text);

// Whether rows 1 to 22 of a screen show the title screen.
template <typename Screen>
bool titleShown(const Screen& screen, const std::vector<std::string>& rows) {
  for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
    if (rtrim(screen.rowText(row)) != rows[static_cast<std::size_t>(row - 1)]) return false;
  }
  return true;
}

// ---------------------------------------------------------------- start-up

struct StartFigures {
  double toFullScreenMs = 0;
  std::uint64_t bytes = 0;
  std::optional<double> pageFaults;  // the game's own, up to its first wait
};

struct StartUp {
  std::vector<StartFigures> game;
  std::vector<StartFigures> cat;
  std::vector<TraceFigures> traces;
};

// Starts the game and cat again and again, then the game under strace.
StartUp measureStartUp(const Setting& setting);
// Times one program from its exec to the complete title screen, then ends it.
StartFigures timeStart(e2e::SessionOptions options, const std::vector<std::string>& titleRows, bool isCat);

// ---------------------------------------------------------------- the verse file

struct VerseFileFigures {
  std::size_t fileBytes = 0;
  std::vector<double> parseMs;          // readVerseFile over the largest file
  std::vector<StartFigures> builtIn;    // starts on the built-in verses...
  std::vector<StartFigures> ownVerses;  // ...interleaved with starts on the largest file
};

// Reads the largest verse file again and again, then starts the game with it.
VerseFileFigures measureVerseFile(const Setting& setting);

// ---------------------------------------------------------------- the puzzles

struct IdleFigures {
  std::optional<Activity> deviceOpen;  // from the sound's end to the device's close
  Activity closed;                     // the idle window after that
  std::uint64_t closedBytes = 0;
  std::optional<TreeMemory> atPrompt;  // memory at the start of the idle window
};

struct SoundCheck {
  std::optional<double> streamIntroMs, streamAllMs, timelineIntroMs, timelineAllMs;  // worst length errors
  bool streamIntroOk = false, streamAllOk = false, timelineIntroOk = false, timelineAllOk = false;
  std::optional<double> firstToneMs;
  double longestStrayGapMs = 0;  // a silence between tones, in the stream, that the schedule does not have
  int strayGaps = 0;
  std::string problems;
};

struct PuzzleFigures {
  double introHoldMs = 0;
  double winHoldMs = 0;
  Activity tune;  // the intro tune from the title to its last element's end
  IdleFigures levelIdle;
  IdleFigures spaceIdle;
  std::optional<double> echoMs;  // median over the keys
  std::optional<double> echoBytesMax;
  std::optional<double> letterTurnBytes;
  Memory peak;        // the game's own process
  Memory playerPeak;  // its sound player's process
  Memory totalPeak;   // both together, at the same moment
  std::vector<std::pair<std::string, std::uint64_t>> largest;
  SoundCheck sound;
  int verse = 0;
  int wrongGuesses = 0;
  int exitStatus = -1;
};

// The floors: raw cat in the same kind of terminal, and the minimal ALSA client.
struct CatFloor {
  double echoMs = 0;
  double echoBytes = 0;
  Activity idle;
  Memory memory;
};

struct ClientFloor {
  Activity tune;        // from the start to the end of the drain
  Activity deviceOpen;  // holding the device open after the drain
  Memory peak;
  std::optional<Memory> afterClose;
  SoundCheck sound;
};

struct Puzzles {
  std::vector<PuzzleFigures> silent;  // no sound server
  std::vector<PuzzleFigures> sound;   // under the audio capture
  std::vector<CatFloor> cats;
  std::vector<ClientFloor> clients;
};

// Plays the puzzles of every run beside their floors.
Puzzles playPuzzles(const Setting& setting);

// The threads that woke most, for a note.
std::string busiest(const Activity& activity);

// The keys a run types at the guess prompt, each erased again.
inline constexpr int kEchoKeys = 40;

// ---------------------------------------------------------------- the paste

struct PasteFigures {
  std::optional<double> cpuSeconds;
  int bells = 0;
};

// Pastes 1 MiB at the guess prompt, once a run.
std::vector<PasteFigures> measurePastes(const Setting& setting);

// ---------------------------------------------------------------- the table

struct Row {
  std::string name;
  std::string unit;
  std::vector<std::optional<double>> values;
  std::vector<std::optional<double>> floorValues = {};
  std::string target = "-";
  std::optional<double> limit = {};          // the worst value that passes
  std::optional<double> low = {};            // the lowest value that passes, for a tolerance on both sides
  bool judgeMedian = false;                  // judge the median rather than the worst run
  std::optional<bool> verdictOverride = {};  // a verdict decided by the row's own rule
  std::string note = {};
  std::string verdict = {};
};

class Table {
 public:
  void add(Row row);
  // The rows of a figure measured for the game, its sound player and both:
  // `value` gives the figure of one part of a run; the target is on the sum.
  template <typename Run, typename Value>
  void addGameAndPlayer(const Row& sum, const std::vector<Run>& runs, Value value) {
    for (const Part part : {Part::Game, Part::Player, Part::Both}) {
      Row row = sum;
      row.name += part == Part::Game ? " (game)" : part == Part::Player ? " (sound player)" : " (game + player)";
      row.values.clear();
      for (const Run& run : runs) row.values.push_back(value(run, part));
      if (part != Part::Both) {
        row.target = "-";
        row.limit.reset();
        row.low.reset();
        row.verdictOverride.reset();
        row.floorValues.clear();
      }
      add(std::move(row));
    }
  }
  enum class Part { Game, Player, Both };

  // Judges every row and prints the table; writes it as JSON where asked.
  void print(int runs);
  void writeJson(const std::filesystem::path& path, const std::string& details) const;

 private:
  std::vector<Row> rows_;
};

// The value of each item, for a row.
template <typename T, typename F>
std::vector<std::optional<double>> collect(const std::vector<T>& items, F get) {
  std::vector<std::optional<double>> values;
  for (const T& item : items) values.push_back(get(item));
  return values;
}

// ---------------------------------------------------------------- the rows

void addStartUpRows(const Setting& setting, const StartUp& startUp, Table& table);
void addVerseFileRows(const Setting& setting, const VerseFileFigures& figures, Table& table);
void addMemoryRows(const Setting& setting, const Puzzles& puzzles, Table& table);
void addSoundRows(const Setting& setting, const Puzzles& puzzles, Table& table);
void addScreenRows(const Setting& setting, const Puzzles& puzzles, Table& table);
void addPasteRows(const std::vector<PasteFigures>& pastes, Table& table);

}  // namespace hv::bench
