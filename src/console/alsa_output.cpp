// The ALSA audio output. The game thread only queues elements and wakes the
// audio thread; every PCM call happens on the audio thread. Elements that
// follow one another are written back to back, silences as zero samples, so
// the device's own clock keeps the tune in time. Writes go in chunks of 100 ms
// into a buffer of 250 ms, without blocking: the thread waits for room in
// poll(), so it wakes only a few times a second while a tune plays, and a
// cut-off wakes it at once to drop what the device holds (never drain) and
// close it.
#include "console/alsa_output.h"

#ifdef HIDDENVERSE_HAVE_ALSA

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <optional>

namespace hv {

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyMicroseconds = 250000;
constexpr std::size_t kChunkFrames = kRate / 10;              // 100 ms
constexpr std::uint32_t kFramesPerUnit = kRate / 400;         // one music unit, 2.5 ms
constexpr std::int16_t kAmplitude = 9830;                     // 30 % of full scale
constexpr std::uint32_t kRampFrames = 24;                     // 0.5 ms in and out, against clicks
constexpr Duration kShortGap = std::chrono::milliseconds(40);  // gaps up to this are written as silence
constexpr auto kIdleClose = std::chrono::seconds(2);

// Swallows alsa-lib's error messages: they would land on the game's screen.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// One PCM, opened on demand; after a failure it stays closed for the run.
class Pcm {
 public:
  explicit Pcm(int wakeFd) : wakeFd_(wakeFd) {}
  ~Pcm() { close(); }

  bool isOpen() const { return pcm_ != nullptr; }

  // Opens "default" for mono 16-bit samples at 48 kHz with a short buffer.
  bool open() {
    if (pcm_ != nullptr || failed_) {
      return pcm_ != nullptr;
    }
    // Opened and written without blocking, so neither a busy device nor a full
    // buffer can hold the thread: it waits in poll(), where a cut-off wakes it.
    if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      failed_ = true;
      return false;
    }
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           kLatencyMicroseconds) < 0) {
      fail();
      return false;
    }
    return true;
  }

  // Stops at once, dropping whatever the device still holds, and closes.
  void close() {
    if (pcm_ == nullptr) {
      return;
    }
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

  // Writes all `frames` samples, recovering from underruns; false when the
  // device gave up or `cut` says the sound was cut off while waiting for room.
  template <typename Cut>
  bool write(const std::int16_t* samples, std::size_t frames, Cut cut) {
    int failures = 0;
    while (frames > 0) {
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, frames);
      if (written == -EAGAIN) {
        if (!waitForRoom(cut)) return false;
        continue;
      }
      if (written <= 0) {
        if (++failures > 3 || (written < 0 && snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0)) {
          fail();
          return false;
        }
        continue;
      }
      failures = 0;
      samples += written;
      frames -= static_cast<std::size_t>(written);
    }
    return true;
  }

  // Starts a stream that holds less than its start threshold, so a short last element still sounds.
  void startIfPrepared() {
    if (pcm_ != nullptr && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
      snd_pcm_start(pcm_);
    }
  }

 private:
  // Blocks until the device has room or a cut-off wakes the thread; false for a cut-off.
  template <typename Cut>
  bool waitForRoom(Cut cut) {
    std::array<pollfd, 8> fds{};
    const int count = snd_pcm_poll_descriptors(pcm_, fds.data(), static_cast<unsigned>(fds.size() - 1));
    if (count < 0) return !cut();
    fds[static_cast<std::size_t>(count)] = {wakeFd_, POLLIN, 0};
    for (;;) {
      if (cut()) return false;
      if (poll(fds.data(), static_cast<nfds_t>(count + 1), -1) < 0 && errno != EINTR) return !cut();
      if ((fds[static_cast<std::size_t>(count)].revents & POLLIN) != 0) {
        // Emptied before cut() is asked again, so a stale wake-up never spins.
        std::uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &wakes, sizeof wakes);
        continue;
      }
      unsigned short events = 0;
      snd_pcm_poll_descriptors_revents(pcm_, fds.data(), static_cast<unsigned>(count), &events);
      if ((events & (POLLOUT | POLLERR)) != 0) return true;
    }
  }

  void fail() {
    close();
    failed_ = true;
  }

  int wakeFd_;
  snd_pcm_t* pcm_ = nullptr;
  bool failed_ = false;
};

// One sample of a tone of `frames` samples at `frequencyHz`: a square wave
// that begins each tone on the rising half period, faded in and out.
std::int16_t toneSample(std::uint64_t frame, std::uint64_t frames, int frequencyHz) {
  const std::uint64_t halfPeriods = frame * 2 * static_cast<std::uint64_t>(frequencyHz) / kRate;
  const std::uint64_t edge = std::min(frame, frames - 1 - frame);
  std::int32_t level = kAmplitude;
  if (edge < kRampFrames) {
    level = static_cast<std::int32_t>(kAmplitude * (edge + 1) / (kRampFrames + 1));
  }
  return static_cast<std::int16_t>(halfPeriods % 2 == 0 ? level : -level);
}

// Renders elements into the PCM and remembers where the written stream ends on the schedule.
class Renderer {
 public:
  explicit Renderer(int wakeFd) : pcm_(wakeFd) {}

  // Writes one element (after a short gap's silence); stops early when `cut` says so.
  template <typename Cut>
  void render(const SoundElement& element, Time start, Cut cut) {
    if (!pcm_.open()) {
      return;
    }
    if (writtenEnd_ && start > *writtenEnd_ && start - *writtenEnd_ <= kShortGap) {
      const auto gapFrames = static_cast<std::uint64_t>((start - *writtenEnd_).count()) * kRate / 1'000'000'000;
      if (!writeFrames(SoundElement{0, 0}, gapFrames, cut)) {
        return;
      }
    }
    const std::uint64_t frames = std::uint64_t{element.units} * kFramesPerUnit;
    if (!writeFrames(element, frames, cut)) {
      return;
    }
    writtenEnd_ = std::max(start, writtenEnd_.value_or(start)) + element.units * kMusicUnit;
  }

  // Lets the device play out what it holds, even when that is less than its start threshold.
  void flush() { pcm_.startIfPrepared(); }

  bool isOpen() const { return pcm_.isOpen(); }

  // Drops what the device holds and closes it; the next element opens it again.
  void close() {
    pcm_.close();
    writtenEnd_.reset();
  }

 private:
  // Writes `frames` samples of `element` from its start in chunks; false when cut off or failed.
  template <typename Cut>
  bool writeFrames(const SoundElement& element, std::uint64_t frames, Cut cut) {
    for (std::uint64_t done = 0; done < frames;) {
      if (cut()) {
        return false;
      }
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkFrames, frames - done));
      for (std::size_t i = 0; i < n; ++i) {
        buffer_[i] = element.frequencyHz == 0 ? 0 : toneSample(done + i, frames, element.frequencyHz);
      }
      if (!pcm_.write(buffer_.data(), n, cut)) {
        writtenEnd_.reset();
        return false;
      }
      done += n;
    }
    return true;
  }

  Pcm pcm_;
  std::optional<Time> writtenEnd_;
  std::array<std::int16_t, kChunkFrames> buffer_{};
};

}  // namespace

AlsaOutput::AlsaOutput() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  snd_lib_error_set_handler(silentAlsaError);
  // The thread starts with every signal blocked, so signals reach the game thread only.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

AlsaOutput::~AlsaOutput() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    stopping_ = true;
  }
  wake_.notify_one();
  wakeWriter();
  thread_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void AlsaOutput::wakeWriter() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = write(wakeFd_, &one, sizeof one);
}

void AlsaOutput::schedule(const SoundElement& element, Time start) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(Pending{element, start});
  }
  wake_.notify_one();
}

void AlsaOutput::cutOff() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    ++cutCount_;
  }
  wake_.notify_one();
  wakeWriter();
}

void AlsaOutput::run() {
  Renderer renderer(wakeFd_);
  std::uint64_t seenCuts = 0;
  const auto interrupted = [&] { return stopping_ || cutCount_ != seenCuts; };
  const auto hasWork = [&] { return interrupted() || !pending_.empty(); };

  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (cutCount_ != seenCuts) {
      seenCuts = cutCount_;
      lock.unlock();
      renderer.close();
      lock.lock();
      continue;
    }
    if (pending_.empty()) {
      if (renderer.isOpen()) {
        // After the last element the device plays out; a few idle seconds later it is closed.
        if (!wake_.wait_for(lock, kIdleClose, hasWork)) {
          lock.unlock();
          renderer.close();
          lock.lock();
        }
      } else {
        wake_.wait(lock, hasWork);
      }
      continue;
    }
    const Pending next = pending_.front();
    pending_.pop_front();
    lock.unlock();
    renderer.render(next.element, next.start, interrupted);
    lock.lock();
    if (pending_.empty()) {
      lock.unlock();
      renderer.flush();
      lock.lock();
    }
  }
  lock.unlock();
  renderer.close();
}

}  // namespace hv

#endif  // HIDDENVERSE_HAVE_ALSA
