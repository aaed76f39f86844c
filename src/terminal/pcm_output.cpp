// The audio output over a sound device. The game thread only queues
// elements and wakes the audio thread; every device call happens on the
// audio thread. Elements that follow one another are written back to back,
// silences and short gaps as zero samples, so the device's own clock keeps
// the tune in time. Writes go in chunks of 100 ms into a buffer of 250 ms,
// without blocking: the thread waits for room in poll(), so it wakes only a
// few times a second while a tune plays, and a cut-off wakes it at once to
// drop what the device holds (never drain) and close it.
//
// A device that fails, or whose descriptors keep waking the thread without
// giving room, is closed for the rest of the run: the thread then ends and
// the output stays silent, so nothing spins and nothing wakes for the game's
// sounds any more.
#include "terminal/pcm_output.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include "terminal/signals.h"

namespace hv {

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kBufferMicroseconds = 250000;
constexpr std::size_t kChunkFrames = kRate / 10;  // 100 ms
// The frames of one music unit: 120, which the unit of 2.5 ms gives exactly at this rate.
constexpr auto kFramesPerUnit = static_cast<std::uint32_t>(kMusicUnit * kRate / std::chrono::seconds(1));
static_assert(kMusicUnit * kRate % std::chrono::seconds(1) == Duration::zero(), "a whole number of frames per unit");
constexpr std::int16_t kAmplitude = 9830;                      // 30 % of full scale
constexpr std::uint32_t kRampFrames = 24;                      // 0.5 ms in and out, against clicks
constexpr Duration kShortGap = std::chrono::milliseconds(40);  // gaps up to this are written as silence
// How many wake-ups in a row may give the writer no room, or room that a
// write then does not take, before the device counts as gone.
constexpr int kFruitlessWakes = 64;

// One sample of a tone of `frames` samples at `frequencyHz`: a square wave
// that begins each tone on the rising half period, faded in and out.
std::int16_t toneSample(std::uint64_t frame, std::uint64_t frames, int frequencyHz) {
  const std::uint64_t halfPeriods = frame * 2 * static_cast<std::uint64_t>(frequencyHz) / kRate;
  const std::uint64_t edge = std::min(frame, frames - 1 - frame);
  std::int32_t level = kAmplitude;
  if (edge < kRampFrames) level = static_cast<std::int32_t>(kAmplitude * (edge + 1) / (kRampFrames + 1));
  return static_cast<std::int16_t>(halfPeriods % 2 == 0 ? level : -level);
}

// The device as the sample writer uses it: opened on demand; after a failure it
// stays closed for the run.
class Pcm {
 public:
  Pcm(PcmDevice& device, int wakeFd) : device_(device), wakeFd_(wakeFd) {}
  ~Pcm() { close(); }

  bool isOpen() const { return open_; }
  bool failed() const { return failed_; }

  // Opens the device for mono 16-bit samples at 48 kHz with a short buffer.
  bool open() {
    if (!open_ && !failed_) {
      open_ = device_.open(kRate, kBufferMicroseconds);
      failed_ = !open_;
    }
    return open_;
  }

  // Stops at once, dropping whatever the device still holds, and closes it.
  void close() {
    if (!open_) return;
    open_ = false;
    device_.drop();
    device_.close();
  }

  // Writes all `frames` samples, recovering from underruns; false when the
  // device gave up or `cut` says the sound was cut off while waiting for room.
  template <typename Cut>
  bool write(const std::int16_t* samples, std::size_t frames, Cut cut) {
    int failures = 0;
    int fruitless = 0;
    while (frames > 0) {
      const long written = device_.write(samples, frames);
      if (written == -EAGAIN) {
        const Room room = waitForRoom(cut);
        if (room == Room::Cut) return false;
        if (room == Room::Gone || ++fruitless > kFruitlessWakes) {
          fail();
          return false;
        }
        continue;
      }
      if (written <= 0) {
        if (++failures > 3 || (written < 0 && !device_.recover(written))) {
          fail();
          return false;
        }
        continue;
      }
      failures = 0;
      fruitless = 0;
      samples += written;
      frames -= static_cast<std::size_t>(written);
    }
    return true;
  }

  // Lets a stream that holds less than its start threshold play.
  void start() {
    if (open_) device_.start();
  }

 private:
  enum class Room { Ready, Cut, Gone };

  // Blocks until the device has room (or reports a failure for the next
  // write to tell), a cut-off wakes the thread, or the device has gone.
  template <typename Cut>
  Room waitForRoom(Cut cut) {
    std::array<pollfd, 8> fds{};
    const int count = device_.pollDescriptors(fds.data(), static_cast<int>(fds.size() - 1));
    if (count < 0) return cut() ? Room::Cut : Room::Gone;
    const auto wake = static_cast<std::size_t>(count);
    fds[wake] = {wakeFd_, POLLIN, 0};
    for (int wakes = 0;; ++wakes) {
      if (cut()) return Room::Cut;
      if (wakes > kFruitlessWakes) return Room::Gone;
      if (poll(fds.data(), static_cast<nfds_t>(wake + 1), -1) < 0) {
        if (errno == EINTR) continue;
        return Room::Gone;
      }
      if ((fds[wake].revents & POLLIN) != 0) {
        // Emptied before cut() is asked again, so a stale wake-up never spins.
        std::uint64_t wakeUps = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &wakeUps, sizeof wakeUps);
        continue;
      }
      const unsigned short events = device_.pollEvents(fds.data(), count);
      if ((events & (POLLHUP | POLLNVAL)) != 0) return Room::Gone;
      if ((events & (POLLOUT | POLLERR)) != 0) return Room::Ready;
    }
  }

  void fail() {
    close();
    failed_ = true;
  }

  PcmDevice& device_;
  int wakeFd_;
  bool open_ = false;
  bool failed_ = false;
};

// Writes the elements into the device as one stream of samples, a square
// wave for a tone and zeros for a silence, and remembers where the written
// stream ends on the schedule.
class SampleWriter {
 public:
  SampleWriter(PcmDevice& device, int wakeFd) : pcm_(device, wakeFd) {}

  // Writes one element (after a short gap's silence); stops early when `cut` says so.
  template <typename Cut>
  void write(const SoundElement& element, Time start, Cut cut) {
    if (!pcm_.open()) return;
    if (writtenEnd_ && start > *writtenEnd_ && start - *writtenEnd_ <= kShortGap) {
      const auto gapFrames = static_cast<std::uint64_t>((start - *writtenEnd_).count()) * kRate / 1'000'000'000;
      if (!writeFrames(SoundElement{0, 0}, gapFrames, cut)) return;
    }
    const std::uint64_t frames = std::uint64_t{element.units} * kFramesPerUnit;
    if (!writeFrames(element, frames, cut)) return;
    writtenEnd_ = std::max(start, writtenEnd_.value_or(start)) + element.units * kMusicUnit;
  }

  // Lets the device play out what it holds, even when that is less than its start threshold.
  void flush() { pcm_.start(); }

  bool isOpen() const { return pcm_.isOpen(); }
  bool failed() const { return pcm_.failed(); }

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
      if (cut()) return false;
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

// What the output and its thread share. The thread holds it too, so it
// outlives an output that left its thread behind.
struct PcmOutput::Shared {
  struct Pending {
    SoundElement element;
    Time start;
  };

  Shared(std::unique_ptr<PcmDevice> pcmDevice, Timing outputTiming)
      : device(std::move(pcmDevice)), timing(outputTiming), wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Shared() {
    if (wakeFd >= 0) close(wakeFd);
  }

  // Wakes the thread where it waits for room in the device.
  void wakeWriter() const {
    if (wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(wakeFd, &one, sizeof one);
  }

  // The audio thread: takes elements in order and writes them until stopped.
  void run();

  const std::unique_ptr<PcmDevice> device;
  const Timing timing;
  const int wakeFd;  // an eventfd: written by cut-offs and the stop
  std::mutex mutex;
  std::condition_variable wake;        // elements, cut-offs and the stop, for the thread
  std::condition_variable finished;    // the thread's end, for stop()
  std::deque<Pending> pending;         // guarded by mutex
  bool done = false;                   // guarded by mutex: the thread has ended
  std::atomic<std::uint64_t> cuts{0};  // cut-offs requested so far (changed under mutex)
  std::atomic<bool> stopping{false};
  std::atomic<bool> silent{false};  // silent for the run: nothing is handed over any more
};

void PcmOutput::Shared::run() {
  SampleWriter writer(*device, wakeFd);
  std::uint64_t seenCuts = 0;
  const auto interrupted = [&] { return stopping.load() || cuts.load() != seenCuts; };
  const auto hasWork = [&] { return interrupted() || !pending.empty(); };

  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    if (cuts != seenCuts) {
      seenCuts = cuts;
      lock.unlock();
      writer.close();
      lock.lock();
      continue;
    }
    if (pending.empty()) {
      if (writer.isOpen()) {
        // After the last element the device plays out; a few idle seconds later it is closed.
        if (!wake.wait_for(lock, timing.idleClose, hasWork)) {
          lock.unlock();
          writer.close();
          lock.lock();
        }
      } else {
        wake.wait(lock, hasWork);
      }
      continue;
    }
    const Pending next = pending.front();
    pending.pop_front();
    lock.unlock();
    writer.write(next.element, next.start, interrupted);
    lock.lock();
    if (writer.failed()) {
      // No device for the rest of the run: the thread's work is over.
      silent = true;
      pending.clear();
      break;
    }
    if (pending.empty() && !interrupted()) {
      lock.unlock();
      writer.flush();
      lock.lock();
    }
  }
  lock.unlock();
  writer.close();
  lock.lock();
  done = true;
  lock.unlock();
  finished.notify_all();
}

PcmOutput::PcmOutput(std::unique_ptr<PcmDevice> device, Timing timing)
    : shared_(std::make_shared<Shared>(std::move(device), timing)) {}

PcmOutput::~PcmOutput() { stop(); }

void PcmOutput::startThread() {
  started_ = true;
  try {
    // The thread, and the threads the sound library starts from it, leave
    // the ending signals to the game thread; crash signals reach them all.
    const EndingSignalsBlocked blocked;
    thread_ = std::thread([shared = shared_] {
      pthread_setname_np(pthread_self(), "hv-audio");
      shared->run();
    });
  } catch (const std::system_error&) {
    // No thread (too little memory): the game goes on in silence, on the same schedule.
    shared_->silent = true;
  }
}

void PcmOutput::schedule(const SoundElement& element, Time start) {
  if (shared_->silent) return;
  if (!started_) startThread();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->silent) return;
    shared_->pending.push_back(Shared::Pending{element, start});
  }
  shared_->wake.notify_one();
}

void PcmOutput::cutOff() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->pending.clear();
    ++shared_->cuts;
  }
  shared_->wake.notify_one();
  shared_->wakeWriter();
}

bool PcmOutput::stop() {
  if (!thread_.joinable()) return true;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->pending.clear();
    shared_->stopping = true;
  }
  shared_->wake.notify_one();
  shared_->wakeWriter();
  bool ended;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    ended = shared_->finished.wait_for(lock, shared_->timing.stopWait, [this] { return shared_->done; });
  }
  if (ended) {
    thread_.join();
    return true;
  }
  thread_.detach();
  return false;
}

bool PcmOutput::silent() const { return shared_->silent; }

}  // namespace hv
