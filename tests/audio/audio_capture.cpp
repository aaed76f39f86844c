// The capture: a private PulseAudio daemon (no modules of its own, no
// hardware, one null sink clocked at 48 kHz mono and one socket in a private
// folder), parec reading the sink's monitor into a pipe that a thread here
// turns into the timeline, and inotify watching the folder where the ALSA
// file plugin writes the stream files. Every wait blocks on a pipe, a
// descriptor or a condition; the processes are stopped by their own ids.
#include "audio_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace hv::audio {

namespace {

constexpr std::string_view kReadyLine = "Daemon startup complete.";
// The recorder asks the null sink for 10 ms blocks. Once it has received
// this much of the sink's output, the sink keeps that pace, and a program's
// stream plays at once (measured: 450 ms of sound drained 466 ms after the
// open); a stream that starts before any short-latency client can wait for
// the sink's first, longer block.
constexpr std::chrono::milliseconds kSinkSettled{200};
constexpr std::chrono::seconds kStartLimit{20};

// Whether a program is found on the PATH.
bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= folders.size()) {
    const std::size_t to = std::min(folders.find(':', from), folders.size());
    const std::string candidate = folders.substr(from, to - from) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Whether alsa-lib's PulseAudio plugin is installed in one of the usual plugin folders.
bool havePulsePlugin() {
  std::error_code ignored;
  for (const char* root : {"/usr/lib", "/usr/lib64", "/usr/local/lib"}) {
    const std::filesystem::path base(root);
    if (std::filesystem::exists(base / "alsa-lib" / "libasound_module_pcm_pulse.so", ignored)) return true;
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
      if (std::filesystem::exists(entry.path() / "alsa-lib" / "libasound_module_pcm_pulse.so", ignored)) return true;
    }
  }
  return false;
}

// Our environment with some variables replaced or added ("NAME=value").
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const std::string& change) {
      return std::string_view(change).substr(0, change.find('=')) == name;
    });
    if (!replaced && name != "PULSE_SERVER" && name != "ALSA_CONFIG_PATH") result.emplace_back(text);
  }
  result.insert(result.end(), changes.begin(), changes.end());
  return result;
}

// Starts a program with the given standard descriptors (-1: /dev/null); returns its id.
int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out, int err) {
  std::vector<char*> args;
  for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int pid = fork();
  if (pid == 0) {
    dup2(devNull, STDIN_FILENO);
    dup2(out >= 0 ? out : devNull, STDOUT_FILENO);
    dup2(err >= 0 ? err : devNull, STDERR_FILENO);
    // The daemon must not keep the test's pseudo-terminals or pipes open.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    setpgid(0, 0);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(devNull);
  return pid;
}

// Waits for a child to end, up to `limit`, by its pidfd; kills it when it does not. Returns its status.
int reapChild(int pid, std::chrono::milliseconds limit) {
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidFd >= 0) {
    pollfd fd{pidFd, POLLIN, 0};
    while (poll(&fd, 1, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
    }
    if ((fd.revents & POLLIN) == 0) kill(pid, SIGKILL);
    close(pidFd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

std::vector<std::string> missingCaptureTools() {
  std::vector<std::string> missing;
  if (!onPath("pulseaudio")) missing.push_back("pulseaudio (package pulseaudio)");
  if (!onPath("parec")) missing.push_back("parec (package pulseaudio-utils)");
  if (!havePulsePlugin()) missing.push_back("the ALSA PulseAudio plugin (package libasound2-plugins)");
  return missing;
}

AudioCapture::AudioCapture(const std::filesystem::path& folder) : folder_(std::filesystem::absolute(folder)) {
  const auto missing = missingCaptureTools();
  if (!missing.empty()) {
    std::string text = "the audio capture needs";
    for (const auto& tool : missing) text += " " + tool + ";";
    text.pop_back();
    throw CaptureUnavailable(text);
  }
  std::filesystem::create_directories(folder_);
  // The socket's path must be short, whatever the output folder is.
  try {
    runDir_.emplace("hv-pulse");
  } catch (const std::exception&) {
    throw CaptureUnavailable("cannot create a folder for the daemon");
  }
  server_ = "unix:" + (runDir() / "native").string();

  std::ofstream(runDir() / "asound.conf")
      << "# \"default\" copies what is played into the stream files, then plays it into the daemon's null sink.\n"
      << "pcm.!default {\n"
      << "  type file\n"
      << "  file \"" << (folder_ / "stream.wav").string() << "\"\n"
      << "  format \"wav\"\n"
      << "  truncate false\n"
      << "  slave.pcm {\n"
      << "    type plug\n"
      << "    slave.pcm { type pulse server \"" << server_ << "\" }\n"
      << "  }\n"
      << "}\n"
      << "ctl.!default { type pulse server \"" << server_ << "\" }\n";

  stopFd_ = eventfd(0, EFD_CLOEXEC);
  watchFd_ = inotify_init1(IN_CLOEXEC);
  if (stopFd_ < 0 || watchFd_ < 0 || inotify_add_watch(watchFd_, folder_.c_str(), IN_CREATE | IN_CLOSE_WRITE) < 0) {
    throw CaptureUnavailable("cannot watch " + folder_.string());
  }
  try {
    startDaemon();
    startRecorder();
  } catch (...) {
    shutDown();
    throw;
  }
  watchThread_ = std::thread([this] { watchStreams(); });
}

AudioCapture::~AudioCapture() { shutDown(); }

void AudioCapture::shutDown() {
  stopRecorder();
  if (daemonPid_ > 0) {
    kill(daemonPid_, SIGTERM);
    reapChild(daemonPid_, std::chrono::seconds(10));
    daemonPid_ = -1;
  }
  if (logThread_.joinable()) logThread_.join();
  if (daemonLogFd_ >= 0) {
    close(daemonLogFd_);
    daemonLogFd_ = -1;
  }
  if (stopFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(stopFd_, &one, sizeof one);
  }
  if (watchThread_.joinable()) watchThread_.join();
  for (int* fd : {&watchFd_, &stopFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  runDir_.reset();
}

void AudioCapture::startDaemon() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw CaptureUnavailable("cannot create a pipe");
  const std::string home = runDir().string();
  daemonPid_ =
      spawn({"pulseaudio", "--daemonize=no", "-n", "-F", "/dev/null", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr", "--log-level=info",
             "-L", "module-null-sink sink_name=capture rate=48000 channels=1 format=s16le norewinds=1", "-L",
             "module-native-protocol-unix socket=" + (runDir() / "native").string() + " auth-anonymous=1"},
            environmentWith({"HOME=" + home, "XDG_RUNTIME_DIR=" + home, "XDG_CONFIG_HOME=" + home}), -1, pipeFds[1]);
  close(pipeFds[1]);
  daemonLogFd_ = pipeFds[0];
  if (daemonPid_ < 0) throw CaptureUnavailable("cannot start pulseaudio");
  // The daemon says when it is ready; until then its log is read here.
  const auto deadline = Clock::now() + kStartLimit;
  std::string text;
  for (;;) {
    if (text.find(kReadyLine) != std::string::npos) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{daemonLogFd_, POLLIN, 0};
    if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) == 0) {
      throw CaptureUnavailable("pulseaudio did not start within 20 s:\n" + text);
    }
    char buffer[4096];
    const ssize_t got = read(daemonLogFd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw CaptureUnavailable("pulseaudio ended at start-up:\n" + text);
    text.append(buffer, static_cast<std::size_t>(got));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ = text;
  }
  logThread_ = std::thread([this] { drainDaemonLog(); });
}

void AudioCapture::drainDaemonLog() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(daemonLogFd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    log_.append(buffer, static_cast<std::size_t>(got));
  }
}

void AudioCapture::startRecorder() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw CaptureUnavailable("cannot create a pipe");
  const std::string home = runDir().string();
  // Its short latency also makes the sink render in short blocks.
  recorderPid_ = spawn({"parec", "-d", "capture.monitor", "--latency-msec=10", "--rate=48000", "--channels=1",
                        "--format=s16le", "--raw"},
                       environmentWith({"PULSE_SERVER=" + server_, "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                                        "XDG_CONFIG_HOME=" + home}),
                       pipeFds[1], -1);
  close(pipeFds[1]);
  recorderFd_ = pipeFds[0];
  if (recorderPid_ < 0) throw CaptureUnavailable("cannot start parec");
  recorderThread_ = std::thread([this] { readRecorder(); });
  std::unique_lock<std::mutex> lock(mutex_);
  const std::size_t settled = kRate * kSinkSettled.count() / 1000;
  if (!changed_.wait_for(lock, kStartLimit + kSinkSettled,
                         [&] { return recorderEnded_ || samples_.size() >= settled; }) ||
      recorderEnded_) {
    lock.unlock();
    throw CaptureUnavailable("the recorder (parec) did not deliver the sink's sound:\n" + log());
  }
}

void AudioCapture::readRecorder() {
  std::vector<char> buffer(1 << 16);
  std::size_t carried = 0;  // a half sample left over from the last read
  char odd = 0;
  for (;;) {
    const ssize_t got = read(recorderFd_, buffer.data(), buffer.size());
    const auto now = Clock::now();
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t from = 0;
    if (carried != 0) {
      const char pair[2] = {odd, buffer[0]};
      std::int16_t v;
      std::memcpy(&v, pair, 2);
      samples_.push_back(v);
      from = 1;
      carried = 0;
    }
    const std::size_t count = (static_cast<std::size_t>(got) - from) / 2;
    const std::size_t old = samples_.size();
    samples_.resize(old + count);
    std::memcpy(samples_.data() + old, buffer.data() + from, count * 2);
    if ((static_cast<std::size_t>(got) - from) % 2 != 0) {
      odd = buffer[static_cast<std::size_t>(got) - 1];
      carried = 1;
    }
    // The last sample read has sounded by now, so the first one no later than
    // this many samples before; the earliest such bound over all reads is the
    // best estimate of when the timeline began.
    const double startNs =
        static_cast<double>(now.time_since_epoch().count()) - static_cast<double>(samples_.size()) * 1e9 / kRate;
    if (!haveStart_ || startNs < bestStartNs_) bestStartNs_ = startNs;
    haveStart_ = true;
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  recorderEnded_ = true;
  changed_.notify_all();
}

void AudioCapture::watchStreams() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{watchFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) return;
    const ssize_t got = read(watchFd_, buffer, sizeof buffer);
    if (got <= 0) continue;
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0 || std::string_view(event->name).rfind("stream.wav", 0) != 0) continue;
      if ((event->mask & IN_CREATE) != 0) ++openStreams_;
      if ((event->mask & IN_CLOSE_WRITE) != 0 && openStreams_ > 0) {
        --openStreams_;
        closes_.push_back(now);
      }
    }
    changed_.notify_all();
  }
}

std::vector<std::string> AudioCapture::environment() const {
  return {"ALSA_CONFIG_PATH=" + (runDir() / "asound.conf").string(), "PULSE_SERVER=" + server_};
}

bool AudioCapture::waitForStreamsClosed(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(closes_.size()) >= count; });
}

int AudioCapture::streamsClosed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(closes_.size());
}

std::vector<Clock::time_point> AudioCapture::closeTimes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closes_;
}

bool AudioCapture::streamOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return openStreams_ > 0;
}

bool AudioCapture::waitForTimeline(Clock::time_point moment, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    if (recorderEnded_ || !haveStart_) return recorderEnded_;
    const double endNs = bestStartNs_ + static_cast<double>(samples_.size()) * 1e9 / kRate;
    return endNs >= static_cast<double>(moment.time_since_epoch().count());
  });
}

void AudioCapture::stopRecorder() {
  if (recorderPid_ > 0) {
    kill(recorderPid_, SIGTERM);
    reapChild(recorderPid_, std::chrono::seconds(10));
    recorderPid_ = -1;
  }
  if (recorderThread_.joinable()) recorderThread_.join();
  if (recorderFd_ >= 0) {
    close(recorderFd_);
    recorderFd_ = -1;
  }
}

std::vector<std::filesystem::path> AudioCapture::streamFiles() const {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
    if (entry.path().filename().string().rfind("stream.wav", 0) == 0) files.push_back(entry.path());
  }
  // stream.wav, then stream.wav.0001, stream.wav.0002, ...
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    const std::string x = a.filename().string();
    const std::string y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return files;
}

Wave AudioCapture::timeline() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Wave{kRate, samples_};
}

Clock::time_point AudioCapture::timelineStart() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Clock::time_point(Clock::duration(static_cast<Clock::rep>(bestStartNs_)));
}

std::string AudioCapture::log() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

}  // namespace hv::audio
