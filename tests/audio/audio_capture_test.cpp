// The sound as the real binary plays it: the intro tune captured through
// ALSA (a private PulseAudio daemon with a null sink that keeps real time)
// and checked tone by tone and gap by gap, both as written to the device
// and as a speaker would have played it. A machine without the capture's
// tools fails this test: it cannot vouch for the sound.
#include "audio_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expectations.h"
#include "intro_tune.h"
#include "pty_session.h"
#include "tone_analysis.h"

namespace hv::audio {
namespace {

using e2e::PtySession;
using e2e::SessionOptions;
using e2e::TempDir;

TEST(CapturedSound, TheIntroTuneReachesTheDeviceToneByToneAndGapByGap) {
  const auto missing = missingCaptureTools();
  ASSERT_TRUE(missing.empty()) << "the audio capture cannot run here; install pulseaudio, pulseaudio-utils and "
                                  "libasound2-plugins (./run installs them)";
  TempDir dir;
  dir.writeFile("HMX.TXT", e2e::titleFile());
  AudioCapture capture(dir.path() / "capture");

  SessionOptions options{dir.path()};
  options.environment = capture.environment();
  PtySession session(options);
  ASSERT_TRUE(session.waitForTextAt(14, 26, e2e::kLevelPrompt)) << session.screenText();
  // The tune's last note sounds on after the level screen; the device closes
  // a little later, once the whole tune is written and has played.
  ASSERT_TRUE(capture.waitForStreamsClosed(1, std::chrono::seconds(30))) << capture.log();
  ASSERT_TRUE(capture.waitForTimeline(capture.closeTimes().front(), std::chrono::seconds(30)));
  e2e::expectQuitWithF1(session);
  capture.stopRecorder();

  const auto files = capture.streamFiles();
  ASSERT_EQ(files.size(), 1u) << "the device should open once for the tune";
  const auto stream = trimmed(segments(readWav(files.front())));
  const Match written = compare(stream, introTune(), 1.0, 1.0);
  EXPECT_TRUE(written.ok()) << written.report << "as written to the device:\n" << describe(stream);

  const auto heard = trimmed(segments(capture.timeline()));
  const Match played = compare(heard, introTune(), 3.0, 2.0);
  EXPECT_TRUE(played.ok()) << played.report << "as played:\n" << describe(heard);
}

}  // namespace
}  // namespace hv::audio
