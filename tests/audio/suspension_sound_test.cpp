// The sound after a suspension, as a speaker would have played it: the game
// run by a job-control shell, stopped with Ctrl-Z and continued with fg,
// its sound captured with the moment of every tone. What the sound plays
// follows the game's clock: what was due while the job was stopped is never
// heard, the rest of a tune sounds at its time, and a tone typed after fg
// sounds at once. Each test prints the tones it heard with their moments.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_capture.h"
#include "expectations.h"
#include "intro_tune.h"
#include "pty_session.h"
#include "tone_analysis.h"

namespace hv::audio {
namespace {

using namespace std::chrono_literals;
using e2e::PtySession;
using e2e::SessionOptions;
using e2e::TempDir;

// The game run by an interactive shell, which says when the game has stopped
// and continues it in the foreground once a line is typed.
const std::vector<std::string> kJobControlShell = {
    "bash",        "--norc",
    "--noprofile", "-i",
    "-c",          "set +o history; exec 3>&2 2>/dev/null; \"$0\" 2>&3 3>&-; echo; echo HV-STOPPED; read -r line; fg"};

// Far more than a device's and the capture's own latency, far less than a
// suspension of seconds.
constexpr auto kTolerance = 150ms;

// How far a moment of the timeline may be off (it is an estimate of when the
// recorder's first sample sounded), and a key's tone seem to come before the key.
constexpr auto kEstimate = 50ms;

double ms(Clock::duration length) { return std::chrono::duration<double, std::milli>(length).count(); }

// A tone heard, with its moment on the test's clock.
struct Heard {
  Clock::time_point start;
  Clock::time_point end;
  double frequencyHz;
};

std::vector<Heard> heardTones(AudioCapture& capture) {
  const Clock::time_point origin = capture.timelineStart();
  std::vector<Heard> heard;
  for (const Segment& tone : tones(segments(capture.timeline()))) {
    const auto at = [&](double msFromOrigin) {
      return origin +
             std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(msFromOrigin));
    };
    heard.push_back({at(tone.startMs), at(tone.startMs + tone.lengthMs), tone.frequencyHz});
  }
  return heard;
}

bool sameNote(double measured, double expected) { return std::abs(measured - expected) <= expected * 0.03; }

// Prints the tones heard, each from `reference` on, with the events of the test.
void print(const std::vector<Heard>& heard, Clock::time_point reference,
           const std::vector<std::pair<const char*, Clock::time_point>>& events) {
  std::cout << "tones heard (ms from the reference: start, length, Hz):\n";
  for (const auto& [name, moment] : events) std::cout << "  " << name << " at " << ms(moment - reference) << "\n";
  for (const Heard& tone : heard) {
    std::cout << "  " << ms(tone.start - reference) << "  " << ms(tone.end - tone.start) << "  " << tone.frequencyHz
              << "\n";
  }
}

// Waits, looking every 10 ms, until the condition holds; false at the time-out.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
  const auto until = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class SuspendedSound : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto missing = missingCaptureTools();
    ASSERT_TRUE(missing.empty()) << "the audio capture cannot run here; install pulseaudio, pulseaudio-utils and "
                                    "libasound2-plugins (./run installs them)";
    dir_.writeFile("HMX.TXT", e2e::titleFile());
    capture_.emplace(dir_.path() / "capture");
    SessionOptions options{dir_.path()};
    options.environment = capture_->environment();
    options.commandPrefix = kJobControlShell;
    session_.emplace(options);
  }

  // Stops the game with Ctrl-Z, lets `length` of the timeline pass, and
  // continues it with fg; the moments of the stop and of the fg.
  std::pair<Clock::time_point, Clock::time_point> suspend(Clock::duration length) {
    session_->send("\x1a");
    EXPECT_TRUE(session_->waitForText("HV-STOPPED")) << session_->screenText();
    const Clock::time_point stoppedAt = Clock::now();
    EXPECT_TRUE(capture_->waitForTimeline(stoppedAt + length, 30s));
    session_->send("\r");
    const Clock::time_point continuedAt = Clock::now();
    EXPECT_TRUE(session_->waitUntil([&] { return session_->altScreen(); })) << session_->screenText();
    return {stoppedAt, continuedAt};
  }

  // The first tone heard that starts after `moment`.
  std::optional<Heard> firstToneAfter(Clock::time_point moment) {
    for (const Heard& tone : heardTones(*capture_)) {
      if (tone.start >= moment) return tone;
    }
    return std::nullopt;
  }

  TempDir dir_;
  std::optional<AudioCapture> capture_;
  std::optional<PtySession> session_;
};

// Ctrl-Z three seconds into the intro and fg four seconds later: the notes
// due meanwhile are never heard, the rest of the tune sounds at its time,
// and the tune is over when the game's own schedule says.
TEST_F(SuspendedSound, TheRestOfTheIntroTuneSoundsAtItsTime) {
  PtySession& session = *session_;
  ASSERT_TRUE(session.waitForText(e2e::titleLine(22))) << session.screenText();
  std::optional<Heard> first;
  ASSERT_TRUE(eventually([&] { return (first = firstToneAfter(Clock::time_point::min())).has_value(); }))
      << capture_->log();
  const Clock::time_point tuneStart = first->start;
  ASSERT_TRUE(capture_->waitForTimeline(tuneStart + 3s, 30s));
  const auto [stoppedAt, continuedAt] = suspend(4s);
  ASSERT_TRUE(session.waitForTextAt(14, 26, e2e::kLevelPrompt)) << session.screenText();
  const Clock::time_point levelAt = Clock::now();
  ASSERT_TRUE(capture_->waitForTimeline(levelAt + 3s, 30s));
  capture_->stopRecorder();

  const std::vector<Heard> heard = heardTones(*capture_);
  print(heard, tuneStart, {{"Ctrl-Z", stoppedAt}, {"fg", continuedAt}, {"level prompt", levelAt}});
  // Each note's slot in the tune, from its start.
  struct Slot {
    double frequencyHz;
    Clock::time_point start, end;
  };
  std::vector<Slot> slots;
  double at = 0;
  for (const Expected& element : introTune()) {
    const auto from =
        tuneStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(at));
    at += element.lengthMs;
    const auto to =
        tuneStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(at));
    if (element.frequencyHz > 0) slots.push_back({element.frequencyHz, from, to});
  }
  const Clock::time_point tuneEnd = slots.back().end;
  int afterFg = 0;
  for (const Heard& tone : heard) {
    if (tone.end <= continuedAt) continue;
    ++afterFg;
    const bool inItsSlot = std::any_of(slots.begin(), slots.end(), [&](const Slot& slot) {
      return sameNote(tone.frequencyHz, slot.frequencyHz) && tone.start >= slot.start - kTolerance &&
             tone.end <= slot.end + kTolerance;
    });
    EXPECT_TRUE(inItsSlot) << tone.frequencyHz << " Hz at " << ms(tone.start - tuneStart)
                           << " ms is not where the tune has it";
  }
  EXPECT_GT(afterFg, 0) << "the rest of the tune was not heard";
  ASSERT_FALSE(heard.empty());
  EXPECT_LE(heard.back().end, tuneEnd + kTolerance) << "the tune sounds on past its end";
  // The game kept its own time: the level screen comes as the last note begins.
  EXPECT_GE(levelAt, slots.back().start - kTolerance);
  EXPECT_LE(levelAt, slots.back().start + 1s);
  e2e::expectQuitWithF1(session, "\x1bOP");
}

// Ctrl-Z while a letter turn's first tone sounds, and fg two seconds later:
// what is left of that tone is never heard (the turn's later tones, which
// the game schedules after fg, sound then), and the tone of the next letter,
// typed after fg, sounds as soon as the key.
TEST_F(SuspendedSound, ALetterTurnsToneDueMeanwhileIsDroppedAndTheNextSoundsAtOnce) {
  PtySession& session = *session_;
  ASSERT_TRUE(session.waitForTextAt(14, 26, e2e::kLevelPrompt)) << session.screenText();
  // The tune's last note sounds on after the level screen, for less than a second.
  ASSERT_TRUE(capture_->waitForTimeline(Clock::now() + 1500ms, 30s));
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, e2e::kActionPrompt)) << session.screenText();
  session.send("A\r");
  ASSERT_TRUE(session.waitForTextAt(18, 28, "ENTER YOUR SELECTION: ")) << session.screenText();
  session.send("Q\r");
  const Clock::time_point firstKeyAt = Clock::now();
  // Once the turn's first tone has sounded for a moment, well before its end.
  if (!eventually([&] {
        const std::optional<Heard> tone = firstToneAfter(firstKeyAt - kEstimate);
        return tone && tone->end - tone->start >= 30ms;
      })) {
    print(heardTones(*capture_), firstKeyAt, {});
    FAIL() << "no tone after the letter\n" << session.screenText();
  }
  const auto [stoppedAt, continuedAt] = suspend(2s);
  ASSERT_TRUE(session.waitForTextAt(22, 28, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
  // The turn's tones the game had not scheduled yet sound after fg, for less than a second.
  ASSERT_TRUE(capture_->waitForTimeline(Clock::now() + 1500ms, 30s));
  session.send(" ");
  ASSERT_TRUE(session.waitForTextAt(20, 28, e2e::kActionPrompt)) << session.screenText();
  session.send("A\r");
  ASSERT_TRUE(session.waitForTextAt(18, 28, "ENTER YOUR SELECTION: ")) << session.screenText();
  session.send("Z\r");
  const Clock::time_point keyAt = Clock::now();
  ASSERT_TRUE(session.waitForTextAt(22, 28, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
  ASSERT_TRUE(capture_->waitForTimeline(keyAt + 1500ms, 30s));
  capture_->stopRecorder();

  const std::vector<Heard> heard = heardTones(*capture_);
  const std::optional<Heard> sounding = firstToneAfter(firstKeyAt - kEstimate);
  ASSERT_TRUE(sounding);
  print(heard, firstKeyAt,
        {{"Enter of the first letter", firstKeyAt}, {"Ctrl-Z", stoppedAt}, {"fg", continuedAt}, {"Enter", keyAt}});
  for (const Heard& tone : heard) {
    if (tone.start < firstKeyAt - kEstimate || tone.start >= keyAt - kEstimate) continue;
    EXPECT_FALSE(sameNote(tone.frequencyHz, sounding->frequencyHz) && tone.end > continuedAt + 20ms)
        << "the tone sounding at the stop sounds on after fg, at " << ms(tone.start - firstKeyAt) << " ms";
  }
  const std::optional<Heard> next = firstToneAfter(keyAt - kEstimate);
  ASSERT_TRUE(next) << "the next letter's tone was not heard";
  std::cout << "the next letter's tone began " << ms(next->start - keyAt) << " ms after its key\n";
  EXPECT_LT(next->start - keyAt, kTolerance);
  session.send(" ");
  ASSERT_TRUE(session.waitForTextAt(20, 28, e2e::kActionPrompt)) << session.screenText();
  e2e::expectQuitWithF1(session, "\x1bOP");
}

}  // namespace
}  // namespace hv::audio
