// The benchmark: the real hiddenverse binary in 80x25 pseudo-terminals read
// through libvterm (the end-to-end tests' harness), measured beside its
// floors (cat in the same kind of terminal, a minimal ALSA client through
// the same capture), with its sound captured by the repository's own tools
// and checked against what the game's own code schedules. It prints one row
// per figure (min, median and max over the runs, the floor, the target and
// a verdict) and writes the figures as JSON. See bench/README.md.
//
//   hiddenverse_bench [--runs N] [--starts N] [--traces N] [--json FILE] [--no-sound]
//                     [--keep FOLDER] [--game BINARY] [--floor-client BINARY] [--title HMX.TXT]
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_capture.h"
#include "game_model.h"
#include "probes.h"
#include "pty_session.h"
#include "syscall_trace.h"
#include "texts.h"
#include "tone_analysis.h"
#include "verses/verse_catalogue.h"

namespace hv::bench {
namespace {

using namespace std::chrono_literals;
using e2e::PtySession;
using e2e::ReplayScreen;
using e2e::SessionOptions;
using e2e::TempDir;

using e2e::kActionPrompt;
using e2e::kLevelPrompt;
using e2e::kPlayAgainPrompt;
constexpr std::string_view kSelectionPrompt = "ENTER YOUR SELECTION: ";
constexpr std::string_view kSpacePrompt = "PRESS SPACE BAR TO CONTINUE";
constexpr std::string_view kTryLetters = "tshrndlcmwy";
constexpr int kEchoKeys = 40;
constexpr auto kQuiet = 30ms;  // no output for this long: the program has written all it will
constexpr auto kIdleWindow = 10s;
constexpr auto kAfterClose = 200ms;            // from the device's close to the idle window
constexpr auto kNoDeviceSettle = 2500ms;       // without a device: from the sound's end to the idle window
constexpr auto kSoundPace = 1s;                // every sound but a tune is over by then
constexpr double kFloorHoldOpenSeconds = 2.0;  // the floor client keeps its device open this long after the tune

struct Paths {
  std::string game = HIDDENVERSE_BINARY;
  std::string floorClient = HIDDENVERSE_FLOOR_CLIENT;
  std::filesystem::path title = HIDDENVERSE_TITLE_FILE;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
Clock::time_point after(Clock::time_point t, double milliseconds) {
  return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(milliseconds));
}

std::string rtrim(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void progress(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// A step that must succeed, or the run is broken and says where.
void require(bool ok, const std::string& what, const PtySession& session) {
  if (!ok) throw std::runtime_error(what + "; the screen:\n" + session.screenText());
}

// Reads output until `done` holds, checking it every `step` even when nothing comes.
bool pumpUntil(PtySession& session, const std::function<bool()>& done, Clock::duration timeout,
               std::chrono::milliseconds step = 20ms) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    session.waitUntil([] { return false; }, step);
  }
}

// Reads output until a moment.
void pumpTo(PtySession& session, Clock::time_point moment) {
  while (Clock::now() < moment) {
    session.waitUntil([] { return false; },
                      std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now()) + 1ms);
  }
}

// Whether rows 1 to 22 show the title screen.
template <typename Screen>
bool titleShown(const Screen& session, const std::vector<std::string>& rows) {
  for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
    if (rtrim(session.rowText(row)) != rows[static_cast<std::size_t>(row - 1)]) return false;
  }
  return true;
}

// The environment with no sound server reachable: the machine's own ALSA
// configuration, and a server address where nothing listens.
std::vector<std::string> noServerEnvironment(const TempDir& dir) {
  return {"PULSE_SERVER=unix:" + (dir.path() / "no-sound-server").string()};
}

// ---------------------------------------------------------------- start-up

struct StartFigures {
  double toFullScreenMs = 0;
  std::uint64_t bytes = 0;
};

// Times one program from its exec to the complete title screen, then ends it.
StartFigures timeStart(SessionOptions options, const std::vector<std::string>& titleRows, bool isCat) {
  PtySession session(options);
  require(session.waitUntil([&] { return titleShown(session, titleRows); }, 10s), "no full title screen", session);
  StartFigures figures{ms(session.lastOutputTime() - session.execTime()), session.outputBytes()};
  if (isCat) {
    session.send("\x04");  // the end of its input
  } else {
    session.signal(SIGTERM);
  }
  session.waitForExit(10s);
  return figures;
}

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

// ---------------------------------------------------------------- the puzzle

struct IdleFigures {
  std::optional<Activity> deviceOpen;  // from the sound's end to the device's close
  Activity closed;                     // the idle window after that
  std::uint64_t closedBytes = 0;
  std::optional<Memory> atPrompt;  // memory at the start of the idle window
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

// Types a key and times its echo: returns (round trip ms, bytes written for it).
std::pair<double, std::uint64_t> echoOne(PtySession& session, std::string_view key) {
  const auto mark = session.outputBytes();
  const auto sent = Clock::now();
  session.send(key);
  session.waitUntil([&] { return session.outputBytes() > mark; }, 5s);
  const double trip = ms(session.lastOutputTime() - sent);
  session.waitForQuiet(kQuiet, 5s);
  return {trip, session.outputBytes() - mark};
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The catalogue's verses that fit the board: blanks where blanks are, the
// uncovered letters where they are, any other character under a dash.
std::vector<int> candidates(const PtySession& session) {
  const std::string line1 = rtrim(session.rowText(13).substr(12));
  const std::string line2 = rtrim(session.rowText(14).substr(12));
  auto fits = [](std::string_view verse, const std::string& board) {
    if (verse.size() != board.size()) return false;
    for (std::size_t i = 0; i < verse.size(); ++i) {
      const char v = verse[i];
      const char b = board[i];
      if (b == ' ' ? v != ' ' : (b == '-' ? v == ' ' : std::tolower(b) != std::tolower(v))) return false;
    }
    return true;
  };
  std::vector<int> found;
  for (int n = 0; n < kVerseCount; ++n) {
    const VerseRecord& verse = verseCatalogue[static_cast<std::size_t>(n)];
    if (fits(verse.line1, line1) && fits(verse.line2, line2)) found.push_back(n + 1);
  }
  return found;
}

// The idle time after a sound: the device's last open seconds, apart, then a
// window at rest once it has closed (or, with no device, once it would have).
IdleFigures idleAfterSound(PtySession& session, int pid, audio::AudioCapture* capture, Clock::time_point soundEnd) {
  IdleFigures figures;
  pumpTo(session, soundEnd);
  if (capture != nullptr) {
    const Snapshot atEnd = snapshot(pid);
    const int closed = capture->streamsClosed();
    require(capture->streamOpen() || closed > 0, "the sound never reached the device", session);
    if (capture->streamOpen()) {
      require(pumpUntil(
                  session, [&] { return capture->streamsClosed() > closed; }, 30s),
              "the device did not close after the sound", session);
    }
    figures.deviceOpen = between(atEnd, snapshot(pid));
    pumpTo(session, capture->closeTimes().back() + kAfterClose);
  } else {
    pumpTo(session, soundEnd + kNoDeviceSettle);
  }
  figures.atPrompt = memoryOf(pid);
  const auto mark = session.outputBytes();
  const Snapshot start = snapshot(pid);
  pumpTo(session, Clock::now() + kIdleWindow);
  figures.closed = between(start, snapshot(pid));
  figures.closedBytes = session.outputBytes() - mark;
  return figures;
}

// The lengths of the silences the game schedules.
std::vector<double> modelSilences(const GameModel& model) {
  std::vector<double> lengths;
  for (const auto& sound : model.sounds) {
    if (sound.element.frequencyHz == 0) lengths.push_back(sound.element.units * 2.5);
  }
  return lengths;
}

// Checks the captured sound against the tones the game's own code scheduled.
SoundCheck checkSound(audio::AudioCapture& capture, const std::vector<ScheduledSound>& expectedTones,
                      std::size_t introTones, Clock::time_point titleAt, const std::vector<double>& silences) {
  SoundCheck check;
  std::vector<audio::Expected> all;
  for (const auto& tone : expectedTones)
    all.push_back({static_cast<double>(tone.element.frequencyHz), tone.element.units * 2.5});
  const std::vector<audio::Expected> intro(all.begin(),
                                           all.begin() + static_cast<long>(std::min(introTones, all.size())));
  auto judge = [&](const std::vector<audio::Segment>& measured, const std::vector<audio::Expected>& expected,
                   std::optional<double>& worst, bool& ok, const char* what) {
    const audio::Match match = audio::compare(measured, expected, 1.0, 1.0, true);
    ok = match.ok();
    if (match.countMatches) worst = match.worstLengthMs;
    if (!match.ok()) check.problems += std::string(what) + ": " + match.report;
  };
  std::vector<audio::Segment> stream;
  for (const auto& file : capture.streamFiles()) {
    const auto found = audio::trimmed(audio::segments(audio::readWav(file)));
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i].tone()) {
        stream.push_back(found[i]);
        continue;
      }
      const bool scheduled = std::any_of(silences.begin(), silences.end(),
                                         [&](double length) { return std::abs(length - found[i].lengthMs) <= 1.0; });
      if (!scheduled) {
        ++check.strayGaps;
        check.longestStrayGapMs = std::max(check.longestStrayGapMs, found[i].lengthMs);
      }
    }
  }
  const auto heard = audio::tones(audio::segments(capture.timeline()));
  const std::vector<audio::Segment> streamIntro(
      stream.begin(), stream.begin() + static_cast<long>(std::min(introTones, stream.size())));
  const std::vector<audio::Segment> heardIntro(heard.begin(),
                                               heard.begin() + static_cast<long>(std::min(introTones, heard.size())));
  judge(streamIntro, intro, check.streamIntroMs, check.streamIntroOk, "intro, stream");
  judge(stream, all, check.streamAllMs, check.streamAllOk, "all tones, stream");
  judge(heardIntro, intro, check.timelineIntroMs, check.timelineIntroOk, "intro, timeline");
  judge(heard, all, check.timelineAllMs, check.timelineAllOk, "all tones, timeline");
  if (!heard.empty()) check.firstToneMs = ms(after(capture.timelineStart(), heard.front().startMs) - titleAt);
  return check;
}

// Plays one whole puzzle to a win as a player would, measuring on the way.
PuzzleFigures playPuzzle(const Paths& paths, const TempDir& dir, const GameModel& reference,
                         audio::AudioCapture* capture, bool measureEcho) {
  PuzzleFigures figures;
  SessionOptions options{dir.path()};
  options.program = paths.game;
  options.environment = capture != nullptr ? capture->environment() : noServerEnvironment(dir);
  PtySession session(options);
  const int pid = session.pid();
  MemorySampler sampler(pid);
  std::vector<Step> steps;
  Clock::time_point paceUntil{};  // no sound-making key before this

  require(session.waitUntil([&] { return titleShown(session, reference.titleRows); }, 30s), "no title", session);
  const auto titleAt = session.lastOutputTime();
  const Snapshot atTitle = snapshot(pid);
  require(session.waitForTextAt(14, 26, kLevelPrompt, 30s), "no level prompt", session);
  figures.introHoldMs = ms(session.lastOutputTime() - titleAt);
  const auto tuneEnd = after(titleAt, reference.introEndMs);
  pumpTo(session, tuneEnd);
  figures.tune = between(atTitle, snapshot(pid));
  figures.levelIdle = idleAfterSound(session, pid, capture, tuneEnd);

  session.send("1\r");
  steps.push_back({"1\r"});
  require(session.waitForTextAt(20, 28, kActionPrompt, 10s), "no action menu", session);
  session.waitForQuiet(kQuiet);

  for (const char letter : kTryLetters) {
    session.send("A\r");
    require(session.waitForTextAt(18, 28, kSelectionPrompt, 10s), "no selection prompt", session);
    session.send(std::string(1, letter));
    require(session.waitForTextAt(18, 50, std::string(1, letter), 5s), "no echo of the letter", session);
    session.waitForQuiet(kQuiet);
    pumpTo(session, paceUntil);
    const auto mark = session.outputBytes();
    const auto enter = Clock::now();
    session.send("\r");
    require(session.waitForTextAt(22, 28, kSpacePrompt, 10s), "no space-bar prompt", session);
    const auto promptAt = session.lastOutputTime();
    paceUntil = enter + kSoundPace;
    steps.insert(steps.end(), {{"A\r"}, {std::string(1, letter) + "\r"}, {" "}});
    const bool hit = session.rowText(20).substr(27, 8) == "CORRECT!";
    if (hit) figures.spaceIdle = idleAfterSound(session, pid, capture, after(promptAt, reference.hitSoundAfterMs));
    session.send(" ");
    require(session.waitForTextAt(20, 28, kActionPrompt, 10s), "no action menu after the space bar", session);
    session.waitForQuiet(kQuiet);
    if (hit) {
      // Enter, the turn's screens, the space bar, the erase and the menu that follows it.
      figures.letterTurnBytes = static_cast<double>(session.outputBytes() - mark);
      break;
    }
  }
  require(figures.letterTurnBytes.has_value(), "no letter of the list was in the verse", session);

  const auto options1 = candidates(session);
  require(!options1.empty(), "no verse of the catalogue fits the board", session);
  bool won = false;
  for (const int number : options1) {
    const VerseRecord& verse = verseCatalogue[static_cast<std::size_t>(number - 1)];
    const bool twoLines = !verse.line2.empty();
    pumpTo(session, paceUntil);
    session.send("B\r");
    require(session.waitForTextAt(18, twoLines ? 4 : 1, twoLines ? "LINE 1: " : "ENTER GUESS: ", 10s),
            "no guess prompt", session);
    session.waitForQuiet(kQuiet);
    if (measureEcho && !figures.echoMs) {
      std::vector<double> trips;
      double most = 0;
      for (int k = 0; k < kEchoKeys; ++k) {
        const auto [trip, bytes] = echoOne(session, "x");
        trips.push_back(trip);
        most = std::max(most, static_cast<double>(bytes));
        echoOne(session, "\x7f");
      }
      figures.echoMs = median(trips);
      figures.echoBytesMax = most;
    }
    steps.push_back({"B\r"});
    session.send(std::string(verse.line1) + "\r");
    steps.push_back({std::string(verse.line1) + "\r"});
    if (twoLines) {
      require(session.waitForTextAt(19, 4, "LINE 2: ", 10s), "no second guess line", session);
      session.send(std::string(verse.line2) + "\r");
      steps.push_back({std::string(verse.line2) + "\r"});
    }
    const auto enter = Clock::now();
    require(session.waitUntil(
                [&] {
                  const std::string row = session.rowText(22);
                  return row.find("CONGRATULATIONS!") != std::string::npos ||
                         row.find("SORRY, WRONG ANSWER.") != std::string::npos;
                },
                10s),
            "no verdict on the guess", session);
    if (session.rowText(22).find("CONGRATULATIONS!") != std::string::npos) {
      const auto winAt = session.lastOutputTime();
      // A key typed at once waits in the keyboard buffer until the tune lets the game go on.
      session.send(" ");
      steps.push_back({" ", true});
      require(session.waitForTextAt(22, 23, kPlayAgainPrompt, 30s), "no play-again prompt", session);
      figures.winHoldMs = ms(session.lastOutputTime() - winAt);
      figures.verse = number;
      const auto winEnd = after(winAt, reference.winSoundAfterMs);
      pumpTo(session, winEnd);
      if (capture != nullptr && capture->streamOpen()) {
        const int closed = capture->streamsClosed();
        pumpUntil(
            session, [&] { return capture->streamsClosed() > closed; }, 30s);
      }
      won = true;
      break;
    }
    ++figures.wrongGuesses;
    paceUntil = enter + kSoundPace;
    require(session.waitForTextAt(22, 36, kSpacePrompt, 10s), "no space-bar prompt after a wrong guess", session);
    session.send(" ");
    steps.push_back({" "});
    require(session.waitForTextAt(20, 28, kActionPrompt, 10s), "no action menu after a wrong guess", session);
    session.waitForQuiet(kQuiet);
  }
  require(won, "no verse that fits the board was right", session);
  figures.largest = residentByMapping(pid);
  session.send("N\r");
  steps.push_back({"N\r"});
  const auto status = session.waitForExit(20s);
  sampler.stop();
  figures.peak = sampler.peak();
  figures.playerPeak = sampler.childrenPeak();
  figures.totalPeak = sampler.totalPeak();
  figures.exitStatus = status && status->exited ? status->code : -1;

  if (capture != nullptr) {
    capture->waitForTimeline(Clock::now(), 10s);
    capture->stopRecorder();
    std::ifstream in(paths.title, std::ios::binary);
    const std::string title((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const GameModel model = modelRun(title, figures.verse, steps);
    figures.sound = checkSound(
        *capture, modelTones(model),
        [&] {
          std::size_t count = 0;
          for (std::size_t i = 0; i < model.introElements; ++i) count += model.sounds[i].element.frequencyHz != 0;
          return count;
        }(),
        titleAt, modelSilences(model));
  }
  return figures;
}

// ---------------------------------------------------------------- floors

struct CatFloor {
  double echoMs = 0;
  double echoBytes = 0;
  Activity idle;
  Memory memory;
};

CatFloor measureCat(const TempDir& dir) {
  CatFloor floor;
  SessionOptions options{dir.path()};
  options.program = "/bin/sh";
  options.arguments = {"-c", "stty raw -echo; exec cat"};
  PtySession session(options);
  session.send("r");
  require(session.waitForText("r", 10s), "raw cat did not start", session);
  session.waitForQuiet(200ms);
  std::vector<double> trips;
  std::vector<double> sizes;
  for (int k = 0; k < kEchoKeys; ++k) {
    const auto [trip, bytes] = echoOne(session, "x");
    trips.push_back(trip);
    sizes.push_back(static_cast<double>(bytes));
  }
  floor.echoMs = median(trips);
  floor.echoBytes = median(sizes);
  const Snapshot start = snapshot(session.pid());
  pumpTo(session, Clock::now() + kIdleWindow);
  floor.idle = between(start, snapshot(session.pid()));
  floor.memory = memoryOf(session.pid()).value_or(Memory{});
  session.signal(SIGTERM);
  session.waitForExit(5s);
  return floor;
}

struct ClientFloor {
  Activity tune;        // from the start to the end of the drain
  Activity deviceOpen;  // holding the device open after the drain
  Memory peak;
  std::optional<Memory> afterClose;
  SoundCheck sound;
};

// The minimal ALSA client playing the intro tune through its own capture.
ClientFloor measureClient(const Paths& paths, const TempDir& dir, const GameModel& reference, int run) {
  ClientFloor floor;
  audio::AudioCapture capture(dir.path() / ("floor-capture-" + std::to_string(run)));
  std::string elements;
  std::vector<ScheduledSound> tones;
  for (std::size_t i = 0; i < reference.introElements; ++i) {
    const SoundElement& e = reference.sounds[i].element;
    elements += (elements.empty() ? "" : ",") + std::to_string(e.frequencyHz) + ":" + std::to_string(e.units * 2.5);
    if (e.frequencyHz != 0) tones.push_back(reference.sounds[i]);
  }
  SessionOptions options{dir.path()};
  options.program = paths.floorClient;
  options.arguments = {"--hold-open", std::to_string(kFloorHoldOpenSeconds), elements};
  options.environment = capture.environment();
  PtySession session(options);
  const int pid = session.pid();
  MemorySampler sampler(pid);
  require(session.waitForText("READY", 10s), "the floor client did not start", session);
  const Snapshot start = snapshot(pid);
  session.send("\n");
  require(session.waitForText("DRAINED", 30s), "the floor client did not play", session);
  const Snapshot drained = snapshot(pid);
  require(session.waitForText("CLOSED", 30s), "the floor client did not close", session);
  const Snapshot closed = snapshot(pid);
  floor.tune = between(start, drained);
  floor.deviceOpen = between(drained, closed);
  pumpTo(session, Clock::now() + kAfterClose);
  floor.afterClose = memoryOf(pid);
  Clock::time_point asked{};
  const std::string screen = session.screenText();
  if (const auto at = screen.find("ASKED "); at != std::string::npos) {
    asked = Clock::time_point(Clock::duration(std::stoll(screen.substr(at + 6))));
  }
  session.send("\n");
  session.waitForExit(10s);
  sampler.stop();
  floor.peak = sampler.peak();
  capture.waitForTimeline(Clock::now(), 10s);
  capture.stopRecorder();
  floor.sound = checkSound(capture, tones, tones.size(), asked, modelSilences(reference));
  return floor;
}

// ---------------------------------------------------------------- the table

struct Row {
  std::string name;
  std::string unit;
  std::vector<std::optional<double>> values;
  std::vector<std::optional<double>> floorValues;
  std::string target;
  std::optional<double> limit;          // the worst value that passes
  std::optional<double> low;            // the lowest value that passes, for a tolerance on both sides
  bool judgeMedian = false;             // judge the median rather than the worst run
  std::optional<bool> verdictOverride;  // a verdict decided by the row's own rule
  std::string note;
  std::string verdict = {};
};

std::vector<double> present(const std::vector<std::optional<double>>& values) {
  std::vector<double> result;
  for (const auto& v : values) {
    if (v) result.push_back(*v);
  }
  return result;
}

std::string formatValue(std::optional<double> v) {
  if (!v) return "-";
  char text[32];
  if (std::abs(*v) >= 1000) {
    std::snprintf(text, sizeof text, "%.1f", *v);
  } else if (std::abs(*v) >= 10) {
    std::snprintf(text, sizeof text, "%.2f", *v);
  } else {
    std::snprintf(text, sizeof text, "%.3f", *v);
  }
  return text;
}

void judge(Row& row) {
  const auto values = present(row.values);
  if (values.empty()) {
    row.verdict = "-";
    if (row.note.empty()) row.note = "no figure";
    return;
  }
  if (row.verdictOverride) {
    row.verdict = *row.verdictOverride ? "pass" : "MISS";
    return;
  }
  if (!row.limit) {
    row.verdict = "n/a";
    return;
  }
  const double lo = *std::min_element(values.begin(), values.end());
  const double hi = *std::max_element(values.begin(), values.end());
  const double judged = row.judgeMedian ? median(values) : hi;
  const double judgedLow = row.judgeMedian ? median(values) : lo;
  const bool ok = judged <= *row.limit && (!row.low || judgedLow >= *row.low);
  row.verdict = ok ? "pass" : "MISS";
  if (!ok) {
    char text[96];
    const double gap = judged > *row.limit ? judged - *row.limit : *row.low - judgedLow;
    std::snprintf(text, sizeof text, "missed by %s %s", formatValue(gap).c_str(), row.unit.c_str());
    row.note = row.note.empty() ? text : std::string(text) + "; " + row.note;
  }
}

void printTable(std::vector<Row>& rows, int runs) {
  char head[256];
  std::snprintf(head, sizeof head, "%-58s %5s %9s %9s %9s %9s  %-17s %-7s %s", "figure", "unit", "min", "median", "max",
                "floor", "target", "verdict", "notes");
  std::printf("%s\n%s\n", head, std::string(std::strlen(head), '-').c_str());
  for (Row& row : rows) {
    judge(row);
    const auto values = present(row.values);
    const auto floors = present(row.floorValues);
    std::optional<double> lo, mid, hi, floor;
    if (!values.empty()) {
      lo = *std::min_element(values.begin(), values.end());
      hi = *std::max_element(values.begin(), values.end());
      mid = median(values);
    }
    if (!floors.empty()) floor = median(floors);
    std::printf("%-58s %5s %9s %9s %9s %9s  %-17s %-7s %s\n", row.name.c_str(), row.unit.c_str(),
                formatValue(lo).c_str(), formatValue(mid).c_str(), formatValue(hi).c_str(), formatValue(floor).c_str(),
                row.target.c_str(), row.verdict.c_str(), row.note.c_str());
  }
  std::printf("\n%d runs of each puzzle figure; start-up figures over their own repeats (see the notes).\n", runs);
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string jsonValues(const std::vector<std::optional<double>>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    if (values[i]) {
      char text[32];
      std::snprintf(text, sizeof text, "%.6g", *values[i]);
      out += text;
    } else {
      out += "null";
    }
  }
  return out + "]";
}

void writeJson(const std::filesystem::path& path, const std::vector<Row>& rows, const std::string& details) {
  std::ofstream out(path);
  out << "{\n \"rows\": [\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    out << "  {\"name\": " << jsonString(r.name) << ", \"unit\": " << jsonString(r.unit)
        << ", \"values\": " << jsonValues(r.values) << ", \"floor\": " << jsonValues(r.floorValues)
        << ", \"target\": " << jsonString(r.target) << ", \"verdict\": " << jsonString(r.verdict)
        << ", \"note\": " << jsonString(r.note) << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
  }
  out << " ],\n \"details\": " << jsonString(details) << "\n}\n";
}

// ---------------------------------------------------------------- main

struct Options {
  Paths paths;
  int runs = 3;
  int starts = 10;
  int traces = 3;
  bool sound = true;
  std::filesystem::path json;
  std::filesystem::path keep;  // where the captures and traces are kept, if anywhere
};

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(word + " needs a value");
      return argv[++i];
    };
    if (word == "--runs") {
      options.runs = std::stoi(value());
    } else if (word == "--starts") {
      options.starts = std::stoi(value());
    } else if (word == "--traces") {
      options.traces = std::stoi(value());
    } else if (word == "--json") {
      options.json = value();
    } else if (word == "--keep") {
      options.keep = value();
    } else if (word == "--no-sound") {
      options.sound = false;
    } else if (word == "--game") {
      options.paths.game = std::filesystem::absolute(value()).string();
    } else if (word == "--floor-client") {
      options.paths.floorClient = std::filesystem::absolute(value()).string();
    } else if (word == "--title") {
      options.paths.title = std::filesystem::absolute(value());
    } else {
      throw std::runtime_error(
          "unknown argument " + word +
          "\nusage: hiddenverse_bench [--runs N] [--starts N] [--traces N] [--json FILE] "
          "[--no-sound] [--keep FOLDER] [--game BINARY] [--floor-client BINARY] [--title HMX.TXT]");
    }
  }
  if (options.runs < 0 || options.starts < 1 || options.traces < 1) {
    throw std::runtime_error("--runs must be 0 or more, --starts and --traces 1 or more");
  }
  return options;
}

// The game played once through the model with a verse and keys that win it,
// for the figures every run shares: the title screen, the holds, and how
// long each sound goes on after the screen that comes with it.
GameModel referenceModel(const std::string& title) {
  const VerseRecord& verse = verseCatalogue[0];
  std::string letter;
  for (const char c : verse.line1) {
    if (std::isalpha(static_cast<unsigned char>(c)) && std::string("AEIOUaeiou").find(c) == std::string::npos) {
      letter = std::string(1, c);
      break;
    }
  }
  std::vector<Step> steps = {{"1\r"}, {"A\r"}, {letter + "\r"}, {" "}, {"B\r"}, {std::string(verse.line1) + "\r"}};
  if (!verse.line2.empty()) steps.push_back({std::string(verse.line2) + "\r"});
  steps.push_back({" ", true});
  steps.push_back({"N\r"});
  return modelRun(title, 1, steps);
}

template <typename T, typename F>
std::vector<std::optional<double>> collect(const std::vector<T>& items, F get) {
  std::vector<std::optional<double>> values;
  for (const T& item : items) values.push_back(get(item));
  return values;
}

std::string busiest(const Activity& activity) {
  std::vector<std::pair<std::string, std::uint64_t>> sorted(activity.wakeupsByThread.begin(),
                                                            activity.wakeupsByThread.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  for (std::size_t i = 0; i < sorted.size() && i < 3; ++i) {
    text += (i > 0 ? ", " : "") + sorted[i].first.substr(0, sorted[i].first.find('/')) + " " +
            std::to_string(sorted[i].second);
  }
  return text;
}

// Whether a program is found on the PATH.
bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

int runBenchmark(const Options& options) {
  const Paths& paths = options.paths;
  if (access(paths.game.c_str(), X_OK) != 0) throw std::runtime_error("not an executable: " + paths.game);
  if (!onPath("strace")) {
    throw std::runtime_error("the system-call rows need strace (package strace; ./run bench installs it)");
  }
  std::ifstream titleIn(paths.title, std::ios::binary);
  if (!titleIn) throw std::runtime_error("no title file: " + paths.title.string());
  const std::string title((std::istreambuf_iterator<char>(titleIn)), std::istreambuf_iterator<char>());
  if (options.sound) {
    const auto missing = audio::missingCaptureTools();
    if (!missing.empty()) {
      std::string text = "the sound figures need the audio capture, and it lacks:";
      for (const auto& tool : missing) text += " " + tool + ";";
      throw std::runtime_error(text + " install them (./run bench does) or pass --no-sound");
    }
    if (access(paths.floorClient.c_str(), X_OK) != 0)
      throw std::runtime_error("not an executable: " + paths.floorClient);
  }
  TempDir dir;
  dir.writeFile("HMX.TXT", title);
  const GameModel reference = referenceModel(title);

  // Start-up: the game and cat, one after the other, again and again.
  progress("start-up: " + std::to_string(options.starts) + " starts of the game and of cat HMX.TXT -");
  std::vector<StartFigures> gameStarts, catStarts;
  for (int n = 0; n < options.starts; ++n) {
    SessionOptions game{dir.path()};
    game.program = paths.game;
    game.environment = noServerEnvironment(dir);
    gameStarts.push_back(timeStart(game, reference.titleRows, false));
    SessionOptions cat{dir.path()};
    cat.program = "cat";
    cat.arguments = {"HMX.TXT", "-"};
    catStarts.push_back(timeStart(cat, reference.titleRows, true));
  }
  progress("start-up under strace: " + std::to_string(options.traces) + " traces");
  std::vector<TraceFigures> traces;
  for (int n = 0; n < options.traces; ++n) traces.push_back(traceStart(paths, dir, reference.titleRows));

  std::vector<PuzzleFigures> silent, sound;
  std::vector<CatFloor> cats;
  std::vector<ClientFloor> clients;
  for (int n = 0; n < options.runs; ++n) {
    const std::string run = "run " + std::to_string(n + 1) + "/" + std::to_string(options.runs) + ": ";
    progress(run + "raw cat (echo and idle floors)");
    cats.push_back(measureCat(dir));
    progress(run + "a puzzle with no sound server");
    silent.push_back(playPuzzle(paths, dir, reference, nullptr, true));
    if (options.sound) {
      progress(run + "a puzzle under the audio capture");
      audio::AudioCapture capture(dir.path() / ("capture-" + std::to_string(n)));
      sound.push_back(playPuzzle(paths, dir, reference, &capture, false));
      progress(run + "the minimal ALSA client under the audio capture");
      clients.push_back(measureClient(paths, dir, reference, n));
    }
  }

  if (!options.keep.empty()) {
    std::filesystem::create_directories(options.keep);
    std::filesystem::copy(dir.path(), options.keep,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  std::vector<Row> rows;
  auto add = [&](Row row) {
    std::replace(row.note.begin(), row.note.end(), '\n', ' ');
    rows.push_back(std::move(row));
  };
  const std::string peerNote = "no peer program is run here; floor: cat HMX.TXT - in the same terminal";
  add({"start-up: exec to the first full screen", "ms", collect(gameStarts, [](auto& s) { return s.toFullScreenMs; }),
       collect(catStarts, [](auto& s) { return s.toFullScreenMs; }), "<= peer (absent)", std::nullopt, std::nullopt,
       true, std::nullopt, "median of " + std::to_string(options.starts) + ", interleaved with cat; " + peerNote});
  add({"start-up: bytes of the first full screen", "bytes",
       collect(gameStarts, [](auto& s) { return static_cast<double>(s.bytes); }),
       collect(catStarts, [](auto& s) { return static_cast<double>(s.bytes); }), "-", std::nullopt, std::nullopt, true,
       std::nullopt, "floor: cat"});
  add({"start-up: write() calls for the first screen",
       "calls",
       collect(traces, [&](auto& t) { return static_cast<double>(writesForTheTitle(t, reference.titleRows)); }),
       {},
       "<= 2",
       2.0,
       std::nullopt,
       false,
       std::nullopt,
       "strace; the traced writes played again one by one until the whole title shows"});
  add({"start-up: system calls before the first wait",
       "calls",
       collect(traces,
               [](auto& t) {
                 return t.foundWait ? std::optional<double>(static_cast<double>(t.callsBeforeWait)) : std::nullopt;
               }),
       {},
       "<= 150",
       150.0,
       std::nullopt,
       false,
       std::nullopt,
       "strace -f, the game's own threads, no sound server; most: " + [&] {
         std::string text;
         for (std::size_t i = 0; i < traces.back().callsByName.size() && i < 6; ++i) {
           text += (i > 0 ? ", " : "") + traces.back().callsByName[i];
         }
         // A process the game starts (a sound player) is counted apart.
         if (traces.back().children > 0) {
           text += "; apart, " + std::to_string(traces.back().children) +
                   " child process(es): " + std::to_string(traces.back().childCallsBeforeWait) + " calls";
         }
         return text;
       }()});

  const auto lastLargest = [](const std::vector<PuzzleFigures>& runs) {
    std::string text;
    if (runs.empty()) return text;
    for (const auto& [name, kib] : runs.back().largest)
      text += (text.empty() ? "" : ", ") + name + " " + std::to_string(kib);
    return "largest resident (KiB): " + text;
  };
  add({"memory, no sound server: peak RSS", "KiB",
       collect(silent, [](auto& p) { return static_cast<double>(p.peak.rssKiB); }),
       collect(cats, [](auto& c) { return static_cast<double>(c.memory.rssKiB); }), "-", std::nullopt, std::nullopt,
       false, std::nullopt,
       "sampled every 5 ms from outside over a whole puzzle; floor: raw cat; " + lastLargest(silent)});
  add({"memory, no sound server: peak PSS", "KiB",
       collect(silent, [](auto& p) { return static_cast<double>(p.peak.pssKiB); }),
       collect(cats, [](auto& c) { return static_cast<double>(c.memory.pssKiB); }), "-", std::nullopt, std::nullopt,
       false, std::nullopt, "floor: raw cat"});
  add({"memory, no sound server: peak USS (private)", "KiB",
       collect(silent, [](auto& p) { return static_cast<double>(p.peak.ussKiB); }),
       collect(cats, [](auto& c) { return static_cast<double>(c.memory.ussKiB); }), "-", std::nullopt, std::nullopt,
       false, std::nullopt, "floor: raw cat"});
  add({"memory, no sound server: RSS at the level prompt, device closed",
       "KiB",
       collect(silent,
               [](auto& p) {
                 return p.levelIdle.atPrompt ? std::optional<double>(p.levelIdle.atPrompt->rssKiB) : std::nullopt;
               }),
       {},
       "<= 3072",
       3072.0,
       std::nullopt,
       false,
       std::nullopt,
       "the machine's own ALSA configuration, no sound server reachable"});

  if (options.sound) {
    // A peak of the sound run (the game's process, its player's, or both at
    // one moment), beside the minimal ALSA client's peak of the same figure.
    const auto peakBesideTheClient = [&](const std::string& name, Memory PuzzleFigures::*process,
                                         std::uint64_t Memory::*figure, const std::string& target,
                                         std::optional<bool> verdict, const std::string& note) {
      add({"memory, with sound: " + name, "KiB",
           collect(sound, [&](auto& p) { return static_cast<double>((p.*process).*figure); }),
           collect(clients, [&](auto& c) { return static_cast<double>(c.peak.*figure); }), target, std::nullopt,
           std::nullopt, false, verdict, note});
    };
    const std::string besideTheClient = "floor: minimal ALSA client";
    peakBesideTheClient("game's peak USS (private)", &PuzzleFigures::peak, &Memory::ussKiB, "-", std::nullopt,
                        "the game's process alone (its sound player apart); ALSA pulse plugin to the capture's "
                        "daemon; floor: minimal ALSA client through the same plugin; " +
                            lastLargest(sound));
    peakBesideTheClient("sound player's peak USS (private)", &PuzzleFigures::playerPeak, &Memory::ussKiB, "-",
                        std::nullopt, "the child process that plays the sound; " + besideTheClient);
    peakBesideTheClient(
        "game + player peak USS (private)", &PuzzleFigures::totalPeak, &Memory::ussKiB, "<= floor + 768",
        [&]() -> std::optional<bool> {
          if (sound.empty() || clients.empty()) return std::nullopt;
          std::vector<double> floors;
          for (auto& c : clients) floors.push_back(static_cast<double>(c.peak.ussKiB));
          double worst = 0;
          for (auto& p : sound) worst = std::max(worst, static_cast<double>(p.totalPeak.ussKiB));
          return worst <= median(floors) + 768;
        }(),
        "both processes sampled at the same moment; " + besideTheClient);
    peakBesideTheClient("sound player's peak RSS", &PuzzleFigures::playerPeak, &Memory::rssKiB, "-", std::nullopt,
                        besideTheClient);
    peakBesideTheClient("sound player's peak PSS", &PuzzleFigures::playerPeak, &Memory::pssKiB, "-", std::nullopt,
                        besideTheClient);
    peakBesideTheClient("game + player peak PSS", &PuzzleFigures::totalPeak, &Memory::pssKiB, "-", std::nullopt,
                        besideTheClient);
    peakBesideTheClient("game's peak RSS", &PuzzleFigures::peak, &Memory::rssKiB, "-", std::nullopt, besideTheClient);
    peakBesideTheClient("game's peak PSS", &PuzzleFigures::peak, &Memory::pssKiB, "-", std::nullopt, besideTheClient);
    add({"memory, with sound: RSS at the level prompt, device closed", "KiB",
         collect(sound,
                 [](auto& p) {
                   return p.levelIdle.atPrompt ? std::optional<double>(p.levelIdle.atPrompt->rssKiB) : std::nullopt;
                 }),
         collect(clients,
                 [](auto& c) { return c.afterClose ? std::optional<double>(c.afterClose->rssKiB) : std::nullopt; }),
         "-", std::nullopt, std::nullopt, false, std::nullopt, "floor: the client after closing its device"});
  }

  // Idle: after the sound, the device's last open seconds apart, then 10 s at rest.
  const std::vector<std::pair<std::string, IdleFigures PuzzleFigures::*>> waits = {
      {"level prompt", &PuzzleFigures::levelIdle}, {"space-bar wait", &PuzzleFigures::spaceIdle}};
  // Named copies, not structured bindings: clang 14 cannot capture a binding in a lambda.
  for (const auto& wait : waits) {
    const std::string& label = wait.first;
    IdleFigures PuzzleFigures::*const member = wait.second;
    if (options.sound) {
      add({"idle, " + label + ", device still open: wake-ups", "1/s",
           collect(sound,
                   [&](auto& p) {
                     return (p.*member).deviceOpen ? std::optional<double>((p.*member).deviceOpen->wakeupsPerSecond())
                                                   : std::nullopt;
                   }),
           collect(clients, [](auto& c) { return c.deviceOpen.wakeupsPerSecond(); }), "-", std::nullopt, std::nullopt,
           false, std::nullopt,
           "from the sound's end to the device's close (about " +
               formatValue(sound.empty() || !sound.back().levelIdle.deviceOpen
                               ? std::nullopt
                               : std::optional<double>(sound.back().levelIdle.deviceOpen->seconds)) +
               " s); floor: the client holding its device open after the drain"});
      add({"idle, " + label + ", device still open: CPU", "ms/s",
           collect(sound,
                   [&](auto& p) {
                     return (p.*member).deviceOpen ? std::optional<double>((p.*member).deviceOpen->cpuMsPerSecond())
                                                   : std::nullopt;
                   }),
           collect(clients, [](auto& c) { return c.deviceOpen.cpuMsPerSecond(); }), "-", std::nullopt, std::nullopt,
           false, std::nullopt, "floor: the client holding its device open"});
    }
    for (const bool withSound : {true, false}) {
      if (withSound && !options.sound) continue;
      const auto& runs = withSound ? sound : silent;
      const std::string where = withSound ? "with sound, device closed" : "no sound server";
      add({"idle 10 s, " + label + ", " + where + ": wake-ups", "count",
           collect(runs, [&](auto& p) { return static_cast<double>((p.*member).closed.wakeups); }),
           collect(cats, [](auto& c) { return static_cast<double>(c.idle.wakeups); }), "0 (1 one-off)", 1.0,
           std::nullopt, false, std::nullopt,
           "context switches of all threads; floor: raw cat" +
               (runs.empty() ? std::string() : "; last run: " + busiest((runs.back().*member).closed))});
      add({"idle 10 s, " + label + ", " + where + ": CPU", "ms",
           collect(runs, [&](auto& p) { return (p.*member).closed.cpuMs; }),
           collect(cats, [](auto& c) { return c.idle.cpuMs; }), "~0 (<= 1)", 1.0, std::nullopt, false, std::nullopt,
           "floor: raw cat"});
    }
  }

  if (options.sound) {
    add({"intro tune, whole, with sound: CPU of one core", "%",
         collect(sound, [](auto& p) { return p.tune.cpuPercent(); }),
         collect(clients, [](auto& c) { return c.tune.cpuPercent(); }), "<= 0.5", 0.5, std::nullopt, false,
         std::nullopt,
         "title to the end of the last note's silence; floor: the client from its open to the end of its drain; "
         "last run: " +
             (sound.empty() ? std::string() : busiest(sound.back().tune))});
    add({"intro tune, whole, with sound: wake-ups", "1/s",
         collect(sound, [](auto& p) { return p.tune.wakeupsPerSecond(); }),
         collect(clients, [](auto& c) { return c.tune.wakeupsPerSecond(); }), "-", std::nullopt, std::nullopt, false,
         std::nullopt, "context switches of all threads; floor: the client"});
  }
  add({"intro tune, whole, no sound server: CPU of one core",
       "%",
       collect(silent, [](auto& p) { return p.tune.cpuPercent(); }),
       {},
       "<= 0.5",
       0.5,
       std::nullopt,
       false,
       std::nullopt,
       "title to the end of the last note's silence"});

  add({"typed key: echo round trip", "ms", collect(silent, [](auto& p) { return p.echoMs; }),
       collect(cats, [](auto& c) { return c.echoMs; }), "-", std::nullopt, std::nullopt, true, std::nullopt,
       "median of " + std::to_string(kEchoKeys) + " keys a run; floor: raw cat"});
  std::vector<std::optional<double>> own;
  for (std::size_t i = 0; i < silent.size() && i < cats.size(); ++i) {
    own.push_back(silent[i].echoMs ? std::optional<double>(*silent[i].echoMs - cats[i].echoMs) : std::nullopt);
  }
  add({"typed key: own time (round trip - floor)",
       "ms",
       own,
       {},
       "<= 0.2 (median)",
       0.2,
       std::nullopt,
       true,
       std::nullopt,
       ""});
  add({"typed key: bytes written", "bytes", collect(silent, [](auto& p) { return p.echoBytesMax; }),
       collect(cats, [](auto& c) { return c.echoBytes; }), "<= 8", 8.0, std::nullopt, false, std::nullopt,
       "the worst key of the run; floor: raw cat"});
  add({"letter turn, a hit: bytes written",
       "bytes",
       collect(silent, [](auto& p) { return p.letterTurnBytes; }),
       {},
       "<= 200",
       200.0,
       std::nullopt,
       false,
       std::nullopt,
       "the whole turn: from the Enter to the erase after the space bar and the menu it brings back"});

  const double introHold = reference.introHoldMs;
  const double winHold = reference.winHoldMs;
  for (const bool withSound : {false, true}) {
    if (withSound && !options.sound) continue;
    const auto& runs = withSound ? sound : silent;
    const std::string where = withSound ? ", with sound" : ", no sound server";
    char target[40];
    std::snprintf(target, sizeof target, "%.1f +- 5", introHold);
    add({"intro hold on screen" + where,
         "ms",
         collect(runs, [](auto& p) { return p.introHoldMs; }),
         {},
         target,
         introHold + 5,
         introHold - 5,
         false,
         std::nullopt,
         "the title to the level prompt; the length from the game's own schedule"});
    std::snprintf(target, sizeof target, "%.1f +- 5", winHold);
    add({"win hold on screen" + where,
         "ms",
         collect(runs, [](auto& p) { return p.winHoldMs; }),
         {},
         target,
         winHold + 5,
         winHold - 5,
         false,
         std::nullopt,
         "the win message to the play-again prompt"});
  }

  if (options.sound) {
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
      std::string note = std::string(t.note) + (t.note[0] != '\0' ? "; " : "") +
                         "floor: the client's intro tones; "
                         "expected tones from the game's own code";
      bool allOk = true;
      for (auto& p : sound) {
        allOk = allOk && p.sound.*(t.ok);
        if (!(p.sound.*(t.ok))) note += "; " + p.sound.problems.substr(0, p.sound.problems.find('\n'));
      }
      add({t.name, "ms", collect(sound, [&](auto& p) { return p.sound.*(t.value); }),
           collect(clients, [&](auto& c) { return c.sound.*(t.value); }), "<= 1 (or T/4)", std::nullopt, std::nullopt,
           false, sound.empty() ? std::nullopt : std::optional<bool>(allOk), note});
    }
    add({"tones, stream: longest gap the schedule does not have", "ms",
         collect(sound, [](auto& p) { return p.sound.longestStrayGapMs; }),
         collect(clients, [](auto& c) { return c.sound.longestStrayGapMs; }), "-", std::nullopt, std::nullopt, false,
         std::nullopt,
         "silence between tones that follow one another in the schedule: the game appended late; "
         "count (last run): " +
             (sound.empty() ? std::string("-") : std::to_string(sound.back().sound.strayGaps))});
    add({"first tone: ask to sound", "ms", collect(sound, [](auto& p) { return p.sound.firstToneMs; }),
         collect(clients, [](auto& c) { return c.sound.firstToneMs; }), "<= 50", 50.0, std::nullopt, false,
         std::nullopt,
         "the title on screen to the first tone in the timeline; floor: the client, from just before its open"});
  }

  int badExits = 0;
  for (const auto* runs : {&silent, &sound}) {
    for (const auto& p : *runs) badExits += p.exitStatus != 0;
  }
  printTable(rows, options.runs);
  if (badExits > 0) std::printf("%d runs of the game did not end with status 0\n", badExits);
  if (!options.json.empty()) {
    std::ostringstream details;
    details << "runs " << options.runs << ", starts " << options.starts << ", traces " << options.traces;
    for (const auto& t : traces) details << "; first wait: " << t.firstWait;
    writeJson(options.json, rows, details.str());
    std::printf("wrote %s\n", options.json.c_str());
  }
  return badExits == 0 ? 0 : 1;
}

}  // namespace
}  // namespace hv::bench

int main(int argc, char** argv) {
  try {
    return hv::bench::runBenchmark(hv::bench::parseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hiddenverse_bench: %s\n", error.what());
    return 1;
  }
}
