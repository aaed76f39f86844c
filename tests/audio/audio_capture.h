// The capture of what a program plays through ALSA, on a machine without a
// sound card: a private PulseAudio daemon with a null sink that keeps real
// time, a recorder of that sink's monitor (the timeline: what a speaker
// would have played, when), and an ALSA configuration under which "default"
// copies every sample a program writes into a WAV file (the stream) on its
// way to the sink. Each capture has its own daemon, socket and folder, so
// several can run at once; nothing outside that folder is touched.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "tone_analysis.h"

namespace hv::audio {

using Clock = std::chrono::steady_clock;

// The capture cannot run: a tool is missing or the daemon did not start.
class CaptureUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The programs a capture needs, missing from the PATH or the plugin folder;
// empty when everything is there.
std::vector<std::string> missingCaptureTools();

class AudioCapture {
 public:
  static constexpr int kRate = 48000;

  // Starts the daemon and the recorder in `folder` (created if needed) and
  // returns once both run and the sink keeps its short block; throws
  // CaptureUnavailable with the reason when they cannot.
  explicit AudioCapture(const std::filesystem::path& folder);
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;
  // Stops the recorder and the daemon, each by its own process id.
  ~AudioCapture();

  // The environment entries under which a program plays into the capture.
  std::vector<std::string> environment() const;

  // Waits until the program has closed the PCM `count` times in all (each
  // close ends one stream file); false at the time-out.
  bool waitForStreamsClosed(int count, std::chrono::milliseconds timeout);
  // How many times the PCM has been closed so far.
  int streamsClosed();
  // The moment of each close, as seen here.
  std::vector<Clock::time_point> closeTimes();
  // Whether a stream file is open now (the program holds the PCM open).
  bool streamOpen();

  // Waits until the timeline holds everything played up to `moment`; false at the time-out.
  bool waitForTimeline(Clock::time_point moment, std::chrono::milliseconds timeout);

  // Stops the recorder; the timeline is complete after this.
  void stopRecorder();
  // The stream files in the order the program opened them.
  std::vector<std::filesystem::path> streamFiles() const;
  // The timeline recorded so far, and the moment of its first sample.
  Wave timeline();
  Clock::time_point timelineStart();

  const std::filesystem::path& folder() const { return folder_; }
  // What the daemon and the recorder said, for a report when something fails.
  std::string log();

 private:
  void shutDown();
  void startDaemon();
  void startRecorder();
  void readRecorder();
  void watchStreams();
  void drainDaemonLog();

  // The daemon's own folder (its socket and the ALSA configuration).
  const std::filesystem::path& runDir() const { return runDir_->path(); }

  std::filesystem::path folder_;
  std::optional<test::TempDir> runDir_;
  std::string server_;
  int daemonPid_ = -1;
  int daemonLogFd_ = -1;
  int recorderPid_ = -1;
  int recorderFd_ = -1;
  int watchFd_ = -1;
  int stopFd_ = -1;  // an eventfd that tells the watcher threads to end

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::int16_t> samples_;      // guarded by mutex_
  double bestStartNs_ = 0;                 // guarded: the earliest the first sample can have sounded
  bool haveStart_ = false;                 // guarded
  bool recorderEnded_ = false;             // guarded
  std::vector<Clock::time_point> closes_;  // guarded
  int openStreams_ = 0;                    // guarded
  std::string log_;                        // guarded
  std::thread recorderThread_;
  std::thread watchThread_;
  std::thread logThread_;
};

}  // namespace hv::audio
