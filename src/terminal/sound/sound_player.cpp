// The player's loop. Each pass reads the messages waiting on the socket,
// writes what the device takes (in chunks of 100 ms into a buffer of 250 ms,
// without blocking), and then blocks in one poll(): on the socket, on the
// device's descriptors while it is full, and until the next deadline (the
// device's close, the player's exit). While a tune plays it wakes a few
// times a second; while it waits it does not wake at all.
//
// The player keeps the game's time: every sample has its moment on the
// game's clock, and a stream that has fallen behind it by more than
// kLateBound (the player was stopped with the game's job, or on its own, or
// starved) skips what should have sounded by now, so what is left sounds at
// its time. A stream that opens the device may begin late by what the
// player took to start and open it (at most kStartLag): it plays from its
// first sample, as the device lets it, and keeps time from there.
//
// What keeps a broken device from spinning the loop: descriptors that keep
// waking it without giving room, or writes that keep failing, count as the
// device gone, and so does a hang-up on its descriptors.
#include "terminal/sound/sound_player.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>

#include "terminal/sound/sample_stream.h"

namespace hv {
namespace {

constexpr unsigned kBufferMicroseconds = 250000;
constexpr std::size_t kChunkFrames = SampleStream::kRate / 10;  // 100 ms
// How many wake-ups in a row may give no room, or room that a write then
// does not take, before the device counts as gone.
constexpr int kFruitlessWakes = 64;
// How many failed writes in a row the device may recover from.
constexpr int kFailedWrites = 3;
// The most descriptors the device may name.
constexpr int kDeviceDescriptors = 7;
// How far behind the game's clock a stream may fall before it skips ahead.
constexpr Duration kLateBound = std::chrono::milliseconds(50);
// The most a stream that opens the device may begin late and still play whole.
constexpr Duration kStartLag = std::chrono::milliseconds(500);

class SoundPlayer {
 public:
  SoundPlayer(int socket, PcmDevice& device, const Clock& clock, PlayerTiming timing)
      : socket_(socket), device_(device), clock_(clock), timing_(timing), exitAt_(clock.now() + timing.idleExit) {}
  ~SoundPlayer() { closeDevice(); }
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  PlayerEnd run() {
    for (;;) {
      if (socketReadable_ && !readMessages()) return PlayerEnd::GameGone;
      if (hasSamples() && !waitingForRoom_ && !write()) return PlayerEnd::Failed;
      const Time now = clock_.now();
      if (!hasSamples()) {
        if (now >= exitAt_) {
          closeDevice();
          return PlayerEnd::Idle;
        }
        if (open_ && now >= lastWrite_ + timing_.idleClose) closeDevice();
      }
      if (!wait(now)) return PlayerEnd::Failed;
    }
  }

 private:
  bool hasSamples() const { return chunkDone_ < chunkLength_ || !stream_.empty(); }

  // Reads every message waiting; false when the game has closed its end.
  bool readMessages() {
    SoundMessage packet[kMessagesPerPacket];
    for (;;) {
      const ssize_t got = recv(socket_, packet, sizeof packet, MSG_DONTWAIT);
      if (got == 0) return false;
      if (got < 0) {
        if (errno == EINTR) continue;
        socketReadable_ = false;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      for (const SoundMessage& message : std::span(packet, static_cast<std::size_t>(got) / sizeof *packet)) {
        take(message);
      }
    }
  }

  void take(const SoundMessage& message) {
    if (message.kind == SoundMessage::Schedule) {
      const SoundElement element{message.frequencyHz, message.units};
      const Time start{Duration{message.startNs}};
      stream_.add(element, start);
      // The idle time counts from the end of the last element.
      exitAt_ = std::max(exitAt_, endOf(element, start) + timing_.idleExit);
    } else if (message.kind == SoundMessage::CutOff) {
      closeDevice();
    }
  }

  // Writes until the device is full or nothing is left to write, opening it
  // first where it is closed; false when the device failed.
  bool write() {
    if (!open_) {
      open_ = device_.open(SampleStream::kRate, kBufferMicroseconds);
      if (!open_) return false;
      lastWrite_ = clock_.now();
      if (!saidOpened_) tellOpened();
      const std::optional<Time> first = chunkDone_ < chunkLength_ ? chunkPosition() : stream_.position();
      startLag_ = first ? std::clamp(lastWrite_ - *first, Duration::zero(), kStartLag) : Duration::zero();
    }
    int failures = 0;
    while (hasSamples()) {
      catchUp(clock_.now());
      if (!hasSamples()) break;
      if (chunkDone_ == chunkLength_) {
        chunkStart_ = stream_.position().value_or(Time{});
        chunkLength_ = stream_.render(chunk_.data(), chunk_.size());
        chunkDone_ = 0;
      }
      const long written = device_.write(chunk_.data() + chunkDone_, chunkLength_ - chunkDone_);
      if (written == -EAGAIN) {
        waitingForRoom_ = true;
        return ++fruitless_ <= kFruitlessWakes;
      }
      if (written <= 0) {
        // An underrun (a pause between tones) or a suspend: the device recovers and goes on.
        if (++failures > kFailedWrites || (written < 0 && !device_.recover(written))) return false;
        continue;
      }
      failures = 0;
      fruitless_ = 0;
      chunkDone_ += static_cast<std::size_t>(written);
      lastWrite_ = clock_.now();
    }
    // All written: a stream that holds less than its start threshold plays only once started.
    device_.start();
    return true;
  }

  // The moment the next sample of the chunk should sound at.
  Time chunkPosition() const { return chunkStart_ + SampleStream::framesLength(chunkDone_); }

  // Skips what should have sounded before `now`, where the stream has fallen
  // behind the game's clock by more than it may.
  void catchUp(Time now) {
    const Time due = now - kLateBound - startLag_;
    const bool chunkLate = chunkDone_ < chunkLength_ && chunkPosition() < due;
    const std::optional<Time> position = stream_.position();
    const bool streamLate = chunkDone_ == chunkLength_ && position && *position < due;
    if (!chunkLate && !streamLate) return;
    chunkLength_ = 0;
    chunkDone_ = 0;
    stream_.skipTo(now);
  }

  // Tells the game the device has opened: a player that would sound opens
  // within moments, and the game counts one that has not as failed.
  void tellOpened() {
    saidOpened_ = true;
    SoundMessage word;
    word.kind = SoundMessage::Opened;
    [[maybe_unused]] const ssize_t sent = ::send(socket_, &word, sizeof word, MSG_DONTWAIT | MSG_NOSIGNAL);
  }

  // Blocks until a message, room in the device, or the next deadline; false
  // when the device has gone.
  bool wait(Time now) {
    std::array<pollfd, 1 + kDeviceDescriptors> fds{};
    fds[0] = {socket_, POLLIN, 0};
    int deviceFds = 0;
    int timeoutMs = -1;
    if (waitingForRoom_) {
      deviceFds = device_.pollDescriptors(fds.data() + 1, kDeviceDescriptors);
      if (deviceFds < 0) return false;
    } else {
      Time until = exitAt_;
      if (open_) until = std::min(until, lastWrite_ + timing_.idleClose);
      // Rounded up, so the wait never ends before the deadline and spins.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Duration::zero()));
      timeoutMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX));
    }
    const int ready = poll(fds.data(), static_cast<nfds_t>(1 + deviceFds), timeoutMs);
    if (ready < 0) return errno == EINTR;
    socketReadable_ = fds[0].revents != 0;
    const bool deviceWoke =
        std::any_of(fds.begin() + 1, fds.begin() + 1 + deviceFds, [](const pollfd& fd) { return fd.revents != 0; });
    if (!deviceWoke) return true;
    const unsigned short events = device_.pollEvents(fds.data() + 1, deviceFds);
    if ((events & (POLLHUP | POLLNVAL)) != 0) return false;
    // Room, or a failure the next write tells.
    if ((events & (POLLOUT | POLLERR)) != 0) {
      waitingForRoom_ = false;
      return true;
    }
    return ++fruitless_ <= kFruitlessWakes;
  }

  // Drops whatever the device holds and closes it, with everything not yet
  // written; the next element opens it again and starts a stream of its own.
  void closeDevice() {
    stream_.clear();
    chunkLength_ = 0;
    chunkDone_ = 0;
    waitingForRoom_ = false;
    if (!open_) return;
    open_ = false;
    device_.drop();
    device_.close();
  }

  const int socket_;
  PcmDevice& device_;
  const Clock& clock_;
  const PlayerTiming timing_;
  SampleStream stream_;
  std::array<std::int16_t, kChunkFrames> chunk_{};
  std::size_t chunkLength_ = 0;  // samples rendered into the chunk
  std::size_t chunkDone_ = 0;    // of which the device has taken so many
  Time chunkStart_{};            // the moment the chunk's first sample should sound at
  Duration startLag_{};          // how late the stream began when it opened the device
  bool open_ = false;
  bool waitingForRoom_ = false;  // the device was full: write once it says it has room
  bool socketReadable_ = true;   // the first packet waits on the socket already
  bool saidOpened_ = false;
  int fruitless_ = 0;  // wake-ups in a row that gave no room
  Time lastWrite_{};
  Time exitAt_;  // when the player leaves, unless more is scheduled
};

}  // namespace

PlayerEnd runSoundPlayer(int socket, PcmDevice& device, const Clock& clock, PlayerTiming timing) {
  SoundPlayer player(socket, device, clock, timing);
  return player.run();
}

}  // namespace hv
