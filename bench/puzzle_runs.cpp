// The puzzles of every run, played to a win as a player would while the
// game and its sound player are measured, and their floors: raw cat, for
// the echo and the idle figures, and the minimal ALSA client, for the sound.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "audio_capture.h"
#include "bench.h"
#include "texts.h"
#include "tone_analysis.h"
#include "verses/verse_catalogue.h"

namespace hv::bench {
namespace {

using namespace std::chrono_literals;
using e2e::PtySession;
using e2e::SessionOptions;
using e2e::TempDir;

using e2e::kActionPrompt;
using e2e::kLevelPrompt;
using e2e::kPlayAgainPrompt;
constexpr std::string_view kSelectionPrompt = "ENTER YOUR SELECTION: ";
constexpr std::string_view kSpacePrompt = "PRESS SPACE BAR TO CONTINUE";
// Tried from left to right until one is in the verse; if none is, playPuzzle gives up the run.
constexpr std::string_view kTryLetters = "tshrndlcmwy";
constexpr auto kQuiet = 30ms;  // no output for this long: the program has written all it will
constexpr auto kIdleWindow = 10s;
constexpr auto kAfterClose = 200ms;            // from the device's close to the idle window
constexpr auto kNoDeviceSettle = 2500ms;       // without a device: from the sound's end to the idle window
constexpr auto kSoundPace = 1s;                // every sound but a tune is over by then
constexpr double kFloorHoldOpenSeconds = 2.0;  // the floor client keeps its device open this long after the tune

// Types a key and times its echo: returns (round trip ms, bytes written for it).
std::pair<double, std::uint64_t> echoOne(PtySession& session, std::string_view key) {
  // The mark is taken before the key is sent, so even an immediate echo is counted.
  const auto mark = session.outputBytes();
  const auto sent = Clock::now();
  session.send(key);
  session.waitUntil([&] { return session.outputBytes() > mark; }, 5s);
  // The trip ends at the time recorded for the output, not when this thread gets round to looking
  // at it.
  const double trip = ms(session.lastOutputTime() - sent);
  // Waiting for quiet brings in the rest of the echo, so the byte count is complete and the next
  // key starts from a still screen.
  session.waitForQuiet(kQuiet, 5s);
  return {trip, session.outputBytes() - mark};
}

// The catalogue's verses that fit the board: blanks where blanks are, the
// uncovered letters where they are, any other character under a dash.
std::vector<int> candidates(const PtySession& session) {
  // The verse starts at offset 12 of these two rows. The blanks that pad the screen row are cut
  // off, because fits() compares lengths.
  const std::string line1 = rtrim(session.rowText(13).substr(12));
  const std::string line2 = rtrim(session.rowText(14).substr(12));
  auto fits = [](std::string_view verse, const std::string& board) {
    // The length alone rules out most wrong verses. It also makes a one-line verse, with its empty
    // second line, fit only a board whose second row is empty.
    if (verse.size() != board.size()) return false;
    for (std::size_t i = 0; i < verse.size(); ++i) {
      const char v = verse[i];
      const char b = board[i];
      // The board "T-E C--" fits "The cat" and "The cow", since case is ignored, but not "The
      // dog": d stands where C is uncovered. A blank in the verse under a dash is a mismatch too.
      if (b == ' ' ? v != ' ' : (b == '-' ? v == ' ' : std::tolower(b) != std::tolower(v))) return false;
    }
    return true;
  };
  std::vector<int> found;
  for (int n = 0; n < kVerseCount; ++n) {
    const VerseRecord& verse = verseCatalogue[static_cast<std::size_t>(n)];
    // The numbers returned count from 1, so playPuzzle takes one off before it indexes the
    // catalogue.
    if (fits(verse.line1, line1) && fits(verse.line2, line2)) found.push_back(n + 1);
  }
  return found;
}

// The idle time after a sound: the device's last open seconds, apart, then a
// window at rest once it has closed (or, with no device, once it would have).
IdleFigures idleAfterSound(PtySession& session, TreeSampler& sampler, audio::AudioCapture* capture,
                           Clock::time_point soundEnd) {
  IdleFigures figures;
  // The sound has to be over first, or its own activity would be counted as idle.
  pumpTo(session, soundEnd);
  if (capture != nullptr) {
    const Snapshot atEnd = sampler.snapshot();
    // The count is read before the stream is looked at, so the wait below ends at a close that
    // comes after this point.
    const int closed = capture->streamsClosed();
    // Having no open stream is acceptable only if one has closed before; otherwise nothing was
    // played and the figures would mean nothing.
    require(capture->streamOpen() || closed > 0, "the sound never reached the device", session);
    if (capture->streamOpen()) {
      require(pumpUntil(
                  session, [&] { return capture->streamsClosed() > closed; }, 30s),
              "the device did not close after the sound", session);
    }
    // This covers the time from the sound's end to the close. If the device had closed already,
    // the window is next to nothing.
    figures.deviceOpen = between(atEnd, sampler.snapshot());
    // The rest is counted from the recorded time of the latest close, so a late return from the
    // wait does not lengthen it.
    pumpTo(session, capture->closeTimes().back() + kAfterClose);
  } else {
    pumpTo(session, soundEnd + kNoDeviceSettle);
  }
  // Memory is read before the window opens, which keeps this reading out of the idle figures.
  figures.atPrompt = sampler.memory();
  const auto mark = session.outputBytes();
  const Snapshot start = sampler.snapshot();
  pumpTo(session, Clock::now() + kIdleWindow);
  figures.closed = between(start, sampler.snapshot());
  // Whatever the program writes while nobody types, such as a redraw, shows up here.
  figures.closedBytes = session.outputBytes() - mark;
  return figures;
}

// The lengths of the silences the game schedules.
std::vector<double> modelSilences(const GameModel& model) {
  std::vector<double> lengths;
  for (const auto& sound : model.sounds) {
    // A frequency of 0 marks a silence. A unit is 2.5 ms, so 40 units make 100 ms.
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
  // The intro's tones are the first ones of the list; the smaller of the two counts keeps the
  // range inside it when there are fewer.
  const std::vector<audio::Expected> intro(all.begin(),
                                           all.begin() + static_cast<long>(std::min(introTones, all.size())));
  // Compares one list of measured tones with the expected one and adds any mismatch to the
  // problems. The worst length error is filled in only when the counts agree, and otherwise stays
  // empty.
  auto judge = [&](const std::vector<audio::Segment>& measured, const std::vector<audio::Expected>& expected,
                   std::optional<double>& worst, bool& ok, const char* what) {
    const audio::Match match = audio::compare(measured, expected, 1.0, 1.0, true);
    ok = match.ok();
    if (match.countMatches) worst = match.worstLengthMs;
    if (!match.ok()) check.problems += std::string(what) + ": " + match.report;
  };
  // The sound is judged twice: here from the files of the streams, and further down from the
  // capture's timeline.
  std::vector<audio::Segment> stream;
  for (const auto& file : capture.streamFiles()) {
    const auto found = audio::trimmed(audio::segments(audio::readWav(file)));
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i].tone()) {
        stream.push_back(found[i]);
        continue;
      }
      // A gap is accepted if it is within 1 ms of any silence the game scheduled, wherever that
      // one was. With a silence of 100 ms scheduled, 100.6 passes and 103 counts as stray.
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
  // The tone's offset in the timeline is turned into a clock time first, so it can be set against
  // the moment the caller passed in. Without a tone the figure stays unset.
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
  // The sampler starts before the title is waited for, so the peaks take in the start-up as well.
  TreeSampler sampler(pid);
  // Every input that moves the game on is also noted here, so that modelRun can replay the same
  // game at the end and give the tones to expect. A key sent but not noted would put the two out
  // of step.
  std::vector<Step> steps;
  // Starts at the clock's zero, so the first letter has nothing to wait for.
  Clock::time_point paceUntil{};  // no sound-making key before this

  require(session.waitUntil([&] { return titleShown(session, reference.titleRows); }, 30s), "no title", session);
  const auto titleAt = session.lastOutputTime();
  // Taken as soon as the title shows, this opens the window that is closed at the tune's computed
  // end.
  const Snapshot atTitle = sampler.snapshot();
  require(session.waitForTextAt(14, 26, kLevelPrompt, 30s), "no level prompt", session);
  figures.introHoldMs = ms(session.lastOutputTime() - titleAt);
  // The tune's end is worked out from the reference run rather than heard, so it is known without
  // a sound server too.
  const auto tuneEnd = after(titleAt, reference.introEndMs);
  pumpTo(session, tuneEnd);
  figures.tune = between(atTitle, sampler.snapshot());
  figures.levelIdle = idleAfterSound(session, sampler, capture, tuneEnd);

  session.send("1\r");
  steps.push_back({"1\r"});
  require(session.waitForTextAt(20, 28, kActionPrompt, 10s), "no action menu", session);
  session.waitForQuiet(kQuiet);

  for (const char letter : kTryLetters) {
    session.send("A\r");
    require(session.waitForTextAt(18, 28, kSelectionPrompt, 10s), "no selection prompt", session);
    // The letter goes without its Enter, so its echo can settle and the pace can be kept before
    // the key that makes the sound.
    session.send(std::string(1, letter));
    require(session.waitForTextAt(18, 50, std::string(1, letter), 5s), "no echo of the letter", session);
    session.waitForQuiet(kQuiet);
    pumpTo(session, paceUntil);
    // Marked after the letter's echo, so the turn's bytes begin with what Enter brings.
    const auto mark = session.outputBytes();
    const auto enter = Clock::now();
    session.send("\r");
    require(session.waitForTextAt(22, 28, kSpacePrompt, 10s), "no space-bar prompt", session);
    const auto promptAt = session.lastOutputTime();
    // The pace is counted from Enter: a turn that takes longer than a second by itself delays the
    // next one no further.
    paceUntil = enter + kSoundPace;
    // The model gets the letter and its Enter as one step, though they were typed apart here.
    steps.insert(steps.end(), {{"A\r"}, {std::string(1, letter) + "\r"}, {" "}});
    const bool hit = session.rowText(20).substr(27, 8) == "CORRECT!";
    // Only a hit is followed by the idle measurement, and it is made before the space bar is
    // pressed, while the game waits at its prompt.
    if (hit) figures.spaceIdle = idleAfterSound(session, sampler, capture, after(promptAt, reference.hitSoundAfterMs));
    session.send(" ");
    require(session.waitForTextAt(20, 28, kActionPrompt, 10s), "no action menu after the space bar", session);
    session.waitForQuiet(kQuiet);
    if (hit) {
      // Enter, the turn's screens, the space bar, the erase and the menu that follows it.
      figures.letterTurnBytes = static_cast<double>(session.outputBytes() - mark);
      // One hit is enough: the letter it uncovers narrows down the verses that candidates() finds.
      break;
    }
  }
  require(figures.letterTurnBytes.has_value(), "no letter of the list was in the verse", session);

  // The board is read once. Wrong guesses do not shorten the list; they are simply gone through in
  // catalogue order.
  const auto options1 = candidates(session);
  require(!options1.empty(), "no verse of the catalogue fits the board", session);
  bool won = false;
  for (const int number : options1) {
    const VerseRecord& verse = verseCatalogue[static_cast<std::size_t>(number - 1)];
    const bool twoLines = !verse.line2.empty();
    pumpTo(session, paceUntil);
    session.send("B\r");
    // A verse of two lines has another prompt in another column, so this wait also confirms that
    // the candidate has the right number of lines.
    require(session.waitForTextAt(18, twoLines ? 4 : 1, twoLines ? "LINE 1: " : "ENTER GUESS: ", 10s),
            "no guess prompt", session);
    session.waitForQuiet(kQuiet);
    // Done once, at the first guess prompt, where typed keys are echoed without making a move.
    if (measureEcho && !figures.echoMs) {
      std::vector<double> trips;
      double most = 0;
      for (int k = 0; k < kEchoKeys; ++k) {
        const auto [trip, bytes] = echoOne(session, "x");
        trips.push_back(trip);
        most = std::max(most, static_cast<double>(bytes));
        // The delete key takes the x back, so the line is empty again for the real guess. Its own
        // time is not used.
        echoOne(session, "\x7f");
      }
      // The median keeps a single slow trip from moving the figure, while for the bytes the
      // largest echo is kept.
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
    // Either verdict ends the wait, so a wrong guess does not have to run into the time limit.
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
      // How long the game holds the player after the win: the space was typed at once, so the
      // prompt comes as soon as the game goes on.
      figures.winHoldMs = ms(session.lastOutputTime() - winAt);
      figures.verse = number;
      const auto winEnd = after(winAt, reference.winSoundAfterMs);
      pumpTo(session, winEnd);
      // The device may stay open after the tune; its close is awaited so that the sampler still
      // sees the player to its end. A missing close does not fail the run here.
      if (capture != nullptr && capture->streamOpen()) {
        const int closed = capture->streamsClosed();
        pumpUntil(
            session, [&] { return capture->streamsClosed() > closed; }, 30s);
      }
      won = true;
      break;
    }
    ++figures.wrongGuesses;
    // The wrong guess makes a sound too, so the next one is held back just as the letters are.
    paceUntil = enter + kSoundPace;
    require(session.waitForTextAt(22, 36, kSpacePrompt, 10s), "no space-bar prompt after a wrong guess", session);
    session.send(" ");
    steps.push_back({" "});
    require(session.waitForTextAt(20, 28, kActionPrompt, 10s), "no action menu after a wrong guess", session);
    session.waitForQuiet(kQuiet);
  }
  require(won, "no verse that fits the board was right", session);
  // Read before the answer N, because the mappings are gone once the program has exited.
  figures.largest = residentByMapping(pid);
  session.send("N\r");
  steps.push_back({"N\r"});
  const auto status = session.waitForExit(20s);
  // The sampler is stopped first, so the three peaks read below come from the same finished set of
  // samples.
  sampler.stop();
  figures.peak = sampler.peak();
  figures.playerPeak = sampler.childrenPeak();
  figures.totalPeak = sampler.totalPeak();
  // A program that did not exit in time, or did not end by exiting, is given -1.
  figures.exitStatus = status && status->exited ? status->code : -1;

  if (capture != nullptr) {
    // The timeline is given time to reach the present before the recorder stops, so the end of the
    // win tune is not cut off.
    capture->waitForTimeline(Clock::now(), 10s);
    capture->stopRecorder();
    std::ifstream in(paths.title, std::ios::binary);
    const std::string title((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The replay needs the number of the verse that won, since it is known only now which one the
    // game had chosen.
    const GameModel model = modelRun(title, figures.verse, steps);
    figures.sound = checkSound(
        *capture, modelTones(model),
        [&] {
          std::size_t count = 0;
          // The intro's elements include silences, but checkSound wants the number of tones:
          // frequencies 440, 0, 880 count as 2.
          for (std::size_t i = 0; i < model.introElements; ++i) count += model.sounds[i].element.frequencyHz != 0;
          return count;
        }(),
        titleAt, modelSilences(model));
  }
  return figures;
}

CatFloor measureCat(const TempDir& dir) {
  CatFloor floor;
  SessionOptions options{dir.path()};
  options.program = "/bin/sh";
  // Without the terminal's own echo, what comes back is written by cat. The exec puts cat in the
  // shell's place under the same process id, so session.pid() is the process to measure.
  options.arguments = {"-c", "stty raw -echo; exec cat"};
  PtySession session(options);
  session.send("r");
  // The r coming back shows that the session answers; the quiet after it keeps late start-up
  // output out of the first echo.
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
  // Plain snapshots do here, because cat starts no processes whose end would have to be
  // remembered.
  const Snapshot start = snapshot(session.pid());
  pumpTo(session, Clock::now() + kIdleWindow);
  floor.idle = between(start, snapshot(session.pid()));
  floor.memory = memoryOf(session.pid()).value_or(Memory{});
  // In raw mode an end-of-file key is just another byte to cat, so it is ended with a signal.
  session.signal(SIGTERM);
  session.waitForExit(5s);
  return floor;
}

// The minimal ALSA client playing the intro tune through its own capture.
ClientFloor measureClient(const Paths& paths, const TempDir& dir, const GameModel& reference, int run) {
  ClientFloor floor;
  // The run's number is in the directory's name, so each run records into a directory of its own.
  audio::AudioCapture capture(dir.path() / ("floor-capture-" + std::to_string(run)));
  std::string elements;
  std::vector<ScheduledSound> tones;
  for (std::size_t i = 0; i < reference.introElements; ++i) {
    const SoundElement& e = reference.sounds[i].element;
    // Elements are joined as frequency:milliseconds with commas between them; one of 40 units gets
    // the length 100.000000. Silences are passed on too, but only tones go into the list to check
    // against.
    elements += (elements.empty() ? "" : ",") + std::to_string(e.frequencyHz) + ":" + std::to_string(e.units * 2.5);
    if (e.frequencyHz != 0) tones.push_back(reference.sounds[i]);
  }
  SessionOptions options{dir.path()};
  options.program = paths.floorClient;
  options.arguments = {"--hold-open", std::to_string(kFloorHoldOpenSeconds), elements};
  options.environment = capture.environment();
  PtySession session(options);
  const int pid = session.pid();
  TreeSampler sampler(pid);
  require(session.waitForText("READY", 10s), "the floor client did not start", session);
  // The client is ready and waits for a newline, so its start-up is outside the tune's window.
  const Snapshot start = snapshot(pid);
  session.send("\n");
  require(session.waitForText("DRAINED", 30s), "the floor client did not play", session);
  // One snapshot ends the tune and begins the open-device window, so no time is lost or counted
  // twice between the two.
  const Snapshot drained = snapshot(pid);
  require(session.waitForText("CLOSED", 30s), "the floor client did not close", session);
  const Snapshot closed = snapshot(pid);
  floor.tune = between(start, drained);
  floor.deviceOpen = between(drained, closed);
  pumpTo(session, Clock::now() + kAfterClose);
  // The client is still waiting for its second newline here, so its memory can be read after the
  // close.
  floor.afterClose = memoryOf(pid);
  Clock::time_point asked{};
  const std::string screen = session.screenText();
  if (const auto at = screen.find("ASKED "); at != std::string::npos) {
    // The number after ASKED is taken as ticks of this same clock, which makes it comparable with
    // the capture's times; stoll stops at the first character that is not a digit.
    asked = Clock::time_point(Clock::duration(std::stoll(screen.substr(at + 6))));
  }
  session.send("\n");
  session.waitForExit(10s);
  sampler.stop();
  floor.peak = sampler.peak();
  capture.waitForTimeline(Clock::now(), 10s);
  capture.stopRecorder();
  // The client plays nothing but the intro, so its tone count is the whole list and the intro and
  // all-tones checks cover the same tones.
  floor.sound = checkSound(capture, tones, tones.size(), asked, modelSilences(reference));
  return floor;
}

}  // namespace

Puzzles playPuzzles(const Setting& setting) {
  const Options& options = setting.options;
  Puzzles puzzles;
  // Each run takes every kind of measurement in turn, so a slow change in the machine's load
  // touches them all instead of just one.
  for (int n = 0; n < options.runs; ++n) {
    const std::string run = "run " + std::to_string(n + 1) + "/" + std::to_string(options.runs) + ": ";
    progress(run + "raw cat (echo and idle floors)");
    puzzles.cats.push_back(measureCat(setting.dir));
    progress(run + "a puzzle with no sound server");
    // Echo is timed only in this silent puzzle; the one under the capture leaves it out.
    puzzles.silent.push_back(playPuzzle(options.paths, setting.dir, setting.reference, nullptr, true));
    if (options.sound) {
      progress(run + "a puzzle under the audio capture");
      audio::AudioCapture capture(setting.dir.path() / ("capture-" + std::to_string(n)));
      puzzles.sound.push_back(playPuzzle(options.paths, setting.dir, setting.reference, &capture, false));
      progress(run + "the minimal ALSA client under the audio capture");
      puzzles.clients.push_back(measureClient(options.paths, setting.dir, setting.reference, n));
    }
  }
  return puzzles;
}

// Names the three threads with the most wakeups, such as "game 40, player 12". The label is cut at
// its first slash, which drops the thread id and any "(ended)" mark. Without wakeups the text is
// empty.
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

}  // namespace hv::bench
