// The start-up rows: the game's exec to its first full screen beside cat's,
// the bytes that took, and under strace the write() calls that showed the
// title and the system calls of the game's own threads before its first wait.
#include <signal.h>

#include "bench.h"

namespace hv::bench {
namespace {

using namespace std::chrono_literals;
using e2e::PtySession;
using e2e::ReplayScreen;
using e2e::SessionOptions;
using e2e::TempDir;
using e2e::waitsInPoll;

// Runs the game under strace until it waits, and reads the trace.
TraceFigures traceStart(const Paths& paths, const TempDir& dir, const std::vector<std::string>& titleRows) {
  const auto trace = dir.path() / "start.trace";
  SessionOptions options{dir.path()};
  options.program = paths.game;
  options.environment = noServerEnvironment(dir);
  options.commandPrefix = {"strace", "-f", "-qq", "-ttt", "-T", "-xx", "-s", "65536", "-o", trace.string()};
  {
    PtySession session(options);
    require(session.waitUntil([&] { return titleShown(session, titleRows); }, 30s), "no title under strace", session);
    // The title is up; the game goes on into the intro tune's wait.
    pumpTo(session, Clock::now() + 500ms);
    // strace passes the game's end on; the game is its only child.
    for (const int game : e2e::childProcesses(session.pid())) kill(game, SIGTERM);
    session.waitForExit(10s);
  }
  return readTrace(trace);
}

// How many of the game's writes to the terminal it took to show the whole
// title: the traced writes played again, one at a time, on an emulator of
// the session's size (reading the pty could take two writes in one read).
std::size_t writesForTheTitle(const TraceFigures& trace, const std::vector<std::string>& titleRows) {
  const SessionOptions size;
  ReplayScreen screen(size.rows, size.columns);
  for (std::size_t i = 0; i < trace.terminalWrites.size(); ++i) {
    screen.feed(trace.terminalWrites[i]);
    if (titleShown(screen, titleRows)) return i + 1;
  }
  return 0;
}

}  // namespace

StartFigures timeStart(SessionOptions options, const std::vector<std::string>& titleRows, bool isCat) {
  PtySession session(options);
  require(session.waitUntil([&] { return titleShown(session, titleRows); }, 10s), "no full title screen", session);
  StartFigures figures{ms(session.lastOutputTime() - session.execTime()), session.outputBytes(), std::nullopt};
  // The title is up; the game's first wait (the intro tune's) follows at once.
  if (!isCat && session.waitForProgram([&] { return waitsInPoll(session.pid()); }, 10s)) {
    if (const auto faults = pageFaultsOf(session.pid())) figures.pageFaults = static_cast<double>(*faults);
  }
  if (isCat) {
    session.send("\x04");  // the end of its input
  } else {
    session.signal(SIGTERM);
  }
  session.waitForExit(10s);
  return figures;
}

StartUp measureStartUp(const Setting& setting) {
  const Options& options = setting.options;
  const std::vector<std::string>& titleRows = setting.reference.titleRows;
  StartUp startUp;
  progress("start-up: " + std::to_string(options.starts) + " starts of the game and of cat HMX.TXT -");
  for (int n = 0; n < options.starts; ++n) {
    SessionOptions game{setting.dir.path()};
    game.program = options.paths.game;
    game.environment = noServerEnvironment(setting.dir);
    startUp.game.push_back(timeStart(game, titleRows, false));
    SessionOptions cat{setting.dir.path()};
    cat.program = "cat";
    cat.arguments = {"HMX.TXT", "-"};
    startUp.cat.push_back(timeStart(cat, titleRows, true));
  }
  progress("start-up under strace: " + std::to_string(options.traces) + " traces");
  for (int n = 0; n < options.traces; ++n) startUp.traces.push_back(traceStart(options.paths, setting.dir, titleRows));
  return startUp;
}

void addStartUpRows(const Setting& setting, const StartUp& startUp, Table& table) {
  const std::vector<std::string>& titleRows = setting.reference.titleRows;
  // The game's median against 1.10 times cat's, both from the same run.
  std::vector<double> catMs;
  for (const auto& start : startUp.cat) catMs.push_back(start.toFullScreenMs);
  const double catMedian = median(catMs);
  table.add({.name = "start-up: exec to the first full screen",
             .unit = "ms",
             .values = collect(startUp.game, [](auto& s) { return s.toFullScreenMs; }),
             .floorValues = collect(startUp.cat, [](auto& s) { return s.toFullScreenMs; }),
             .target = "<= 1.10 x floor",
             .limit = catMedian > 0 ? std::optional<double>(1.10 * catMedian) : std::nullopt,
             .judgeMedian = true,
             .note = "median of " + std::to_string(setting.options.starts) +
                     ", interleaved with cat; no peer program is run here; floor: cat HMX.TXT - in the same terminal"});
  table.add({.name = "start-up: page faults to the first wait",
             .unit = "faults",
             .values = collect(startUp.game, [](auto& s) { return s.pageFaults; }),
             .judgeMedian = true,
             .note = "the game's own process (/proc/PID/stat, minor and major), read once it waits in the intro "
                     "tune; the sound player's apart"});
  table.add({.name = "start-up: bytes of the first full screen",
             .unit = "bytes",
             .values = collect(startUp.game, [](auto& s) { return static_cast<double>(s.bytes); }),
             .floorValues = collect(startUp.cat, [](auto& s) { return static_cast<double>(s.bytes); }),
             .judgeMedian = true,
             .note = "floor: cat"});
  table.add(
      {.name = "start-up: write() calls for the first screen",
       .unit = "calls",
       .values = collect(startUp.traces, [&](auto& t) { return static_cast<double>(writesForTheTitle(t, titleRows)); }),
       .target = "<= 2",
       .limit = 2.0,
       .note = "strace; the traced writes played again one by one until the whole title shows (what sets "
               "the terminal up, then the title; the cursor is hidden by a write of its own after it)"});
  const TraceFigures& last = startUp.traces.back();
  std::string most;
  for (std::size_t i = 0; i < last.callsByName.size() && i < 6; ++i) most += (i > 0 ? ", " : "") + last.callsByName[i];
  // A process the game starts (a sound player) is counted apart.
  if (last.children > 0) {
    most += "; apart, " + std::to_string(last.children) +
            " child process(es): " + std::to_string(last.childCallsBeforeWait) + " calls";
  }
  table.add({.name = "start-up: system calls before the first wait",
             .unit = "calls",
             .values = collect(startUp.traces,
                               [](auto& t) {
                                 return t.foundWait ? std::optional<double>(static_cast<double>(t.callsBeforeWait))
                                                    : std::nullopt;
                               }),
             .target = "<= 130",
             .limit = 130.0,
             .note = "strace -f, the game's own threads, no sound server; most: " + most});
}

}  // namespace hv::bench
