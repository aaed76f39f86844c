// The sound player's loop over a stand-in for the sound device, run in the
// test's own thread: the test's end of the socket plays the game, and the
// stand-in acts at the moments that matter (the device full, closed) through
// hooks. What it writes and which calls it makes: the elements as one
// stream, short gaps as silence; a cut-off or the game's end while the
// device is full drops what it holds (never drains); a device that hangs up,
// keeps waking the player without room, or does not open ends the player;
// an underrun is recovered; the last samples are started; an idle device
// closes and opens again; the player's idle time counts from the end of
// the last element; and a stream that fell behind the game's clock skips
// what should have sounded by now.
#include "terminal/sound/sound_player.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace hv {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFramesPerUnit = 48000 / 400;

// The stand-in device: it records each call and takes as many samples as it
// has room for. Its descriptor polls readable once it has room, or always
// where it is restless or gone.
class FakePcm final : public PcmDevice {
 public:
  FakePcm() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~FakePcm() override { ::close(fd_); }

  bool open(unsigned rate, unsigned bufferMicroseconds) override {
    EXPECT_EQ(rate, 48000u);
    EXPECT_LE(bufferMicroseconds, 250000u);
    calls.push_back("open");
    return opens;
  }
  long write(const std::int16_t* data, std::size_t frames) override {
    calls.push_back("write");
    if (!errors.empty()) {
      const long error = errors.front();
      errors.pop_front();
      return error;
    }
    if (room == 0) {
      if (whenFull) std::exchange(whenFull, nullptr)();
      return -EAGAIN;
    }
    const std::size_t taken = std::min(frames, room);
    if (room != kEndless) room -= taken;
    samples.insert(samples.end(), data, data + taken);
    return static_cast<long>(taken);
  }
  bool recover(long) override {
    calls.push_back("recover");
    return recovers;
  }
  void start() override { calls.push_back("start"); }
  int pollDescriptors(pollfd* fds, int space) override {
    EXPECT_GE(space, 1);
    calls.push_back("poll");
    fds[0] = {fd_, POLLIN, 0};
    return 1;
  }
  unsigned short pollEvents(pollfd*, int) override {
    calls.push_back("events");
    ++wakes;
    if (gone) return POLLHUP;
    return room > 0 ? POLLOUT : 0;
  }
  void drop() override { calls.push_back("drop"); }
  void close() override {
    calls.push_back("close");
    if (whenClosed) std::exchange(whenClosed, nullptr)();
  }

  // Gives the device room for `frames` more, and wakes the player for it.
  void giveRoom(std::size_t frames) {
    room += frames;
    signal();
  }
  // Makes the descriptor poll readable from now on.
  void signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = ::write(fd_, &one, sizeof one);
  }
  std::size_t count(std::string_view call) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
  }
  // The calls made after the last one named `after`.
  std::vector<std::string> callsAfterLast(std::string_view after) const {
    const auto last = std::find(calls.rbegin(), calls.rend(), after);
    return {last.base(), calls.end()};
  }

  static constexpr std::size_t kEndless = std::numeric_limits<std::size_t>::max();
  std::vector<std::string> calls;
  std::vector<std::int16_t> samples;
  std::size_t room = kEndless;
  bool opens = true;
  bool recovers = true;
  bool gone = false;        // its descriptor tells that the device has gone
  std::deque<long> errors;  // what the next writes return instead of taking samples
  std::function<void()> whenFull;
  std::function<void()> whenClosed;
  int wakes = 0;

 private:
  int fd_;
};

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0); }
  void TearDown() override {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }

  // Sends the elements to the player in one packet, as the game does.
  void send(const std::vector<std::pair<SoundElement, Time>>& elements) {
    std::vector<SoundMessage> packet;
    for (const auto& [element, start] : elements) {
      SoundMessage message;
      message.kind = SoundMessage::Schedule;
      message.frequencyHz = element.frequencyHz;
      message.units = element.units;
      message.startNs = start.time_since_epoch().count();
      packet.push_back(message);
    }
    ASSERT_GT(::send(game(), packet.data(), packet.size() * sizeof packet[0], MSG_NOSIGNAL), 0);
  }
  void cutOff() {
    SoundMessage message;
    message.kind = SoundMessage::CutOff;
    ASSERT_GT(::send(game(), &message, sizeof message, MSG_NOSIGNAL), 0);
  }
  void closeGameEnd() {
    close(fds_[0]);
    fds_[0] = -1;
  }
  int game() const { return fds_[0]; }

  PlayerEnd run(PlayerTiming timing = {.idleClose = 2s, .idleExit = 1ms}) {
    return runSoundPlayer(fds_[1], device_, clock_, timing);
  }

  // The steady clock, moved on by hand where a test stops the player's time.
  class ShiftedClock final : public Clock {
   public:
    Time now() const override { return steady_.now() + shift; }
    Duration shift{};

   private:
    SteadyClock steady_;
  };

  ShiftedClock clock_;
  FakePcm device_;
  int fds_[2] = {-1, -1};
};

TEST_F(SoundPlayerTest, WritesTheElementsAsOneStreamWithShortGapsAsSilence) {
  const Time start = clock_.now();
  // 100 ms each: the second 20 ms after the first has ended, the third 100 ms after the second.
  send({{SoundElement{1000, 40}, start},
        {SoundElement{500, 40}, start + 120ms},
        {SoundElement{800, 40}, start + 320ms}});
  EXPECT_EQ(run(), PlayerEnd::Idle);
  const std::size_t tone = 40 * kFramesPerUnit;
  const std::size_t gap = 48000 / 50;
  const auto& samples = device_.samples;
  ASSERT_EQ(samples.size(), 3 * tone + gap) << "a short gap is silence, a longer one is not written";
  auto silent = [&](std::size_t from, std::size_t to) {
    return std::all_of(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to),
                       [](std::int16_t s) { return s == 0; });
  };
  EXPECT_FALSE(silent(0, tone));
  EXPECT_TRUE(silent(tone, tone + gap));
  EXPECT_FALSE(silent(tone + gap, 3 * tone + gap));
  EXPECT_EQ(device_.count("open"), 1u);
  // Written out, the stream is started (it holds less than a whole buffer), and closed at the exit.
  EXPECT_EQ(device_.callsAfterLast("write"), (std::vector<std::string>{"start", "drop", "close"}));
}

// While the device is full the player waits in poll() for room or a
// message: a cut-off, or the game's end, drops what the device holds at once.
struct FullCase {
  const char* name;
  bool gameEnds;  // the game's end closes, rather than a cut-off
  PlayerEnd end;
};

void PrintTo(const FullCase& test, std::ostream* out) { *out << test.name; }

class SoundPlayerFullTest : public SoundPlayerTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(SoundPlayerFullTest, DropsWhatTheDeviceHolds) {
  device_.room = 4800;  // the first 100 ms, then the device is full
  device_.whenFull = [&] { GetParam().gameEnds ? closeGameEnd() : cutOff(); };
  send({{SoundElement{440, 400}, clock_.now()}});
  EXPECT_EQ(run(), GetParam().end);
  EXPECT_EQ(device_.samples.size(), 4800u);
  EXPECT_EQ(device_.callsAfterLast("poll"), (std::vector<std::string>{"drop", "close"}));
}

INSTANTIATE_TEST_SUITE_P(Ends, SoundPlayerFullTest,
                         ::testing::Values(FullCase{"CutOff", false, PlayerEnd::Idle},
                                           FullCase{"GameGone", true, PlayerEnd::GameGone}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SoundPlayerTest, WritesOnWhenTheDeviceHasRoomAgain) {
  device_.room = 4800;
  device_.whenFull = [&] { device_.giveRoom(FakePcm::kEndless - 1); };
  send({{SoundElement{440, 100}, clock_.now()}});
  EXPECT_EQ(run(), PlayerEnd::Idle);
  EXPECT_EQ(device_.samples.size(), 100 * kFramesPerUnit);
  EXPECT_EQ(device_.wakes, 1);
}

// However the device fails, the player ends at once, without spinning.
struct FailureCase {
  const char* name;
  std::function<void(FakePcm&)> arrange;
  int mostWakes;
};

void PrintTo(const FailureCase& test, std::ostream* out) { *out << test.name; }

class SoundPlayerFailureTest : public SoundPlayerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SoundPlayerFailureTest, EndsThePlayer) {
  GetParam().arrange(device_);
  send({{SoundElement{440, 400}, clock_.now()}});
  EXPECT_EQ(run({.idleClose = 2s, .idleExit = 60s}), PlayerEnd::Failed);
  EXPECT_LE(device_.wakes, GetParam().mostWakes);
  // An open device is closed once, as the player's last call.
  EXPECT_EQ(device_.count("close"), device_.opens ? 1u : 0u);
  EXPECT_EQ(device_.calls.back(), device_.opens ? "close" : "open");
}

const FailureCase kFailureCases[] = {
    {"DoesNotOpen", [](FakePcm& device) { device.opens = false; }, 0},
    {"HangsUp",
     [](FakePcm& device) {
       device.room = 4800;
       device.gone = true;
       device.signal();
     },
     1},
    {"KeepsWakingWithoutRoom",
     [](FakePcm& device) {
       device.room = 4800;
       device.signal();  // readable for good, and never any room
     },
     100},
    {"CannotRecover",
     [](FakePcm& device) {
       device.errors = {-EPIPE};
       device.recovers = false;
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Devices, SoundPlayerFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SoundPlayerTest, AnUnderrunIsRecoveredAndTheStreamGoesOn) {
  // A pause between tones, on a hardware or dmix device: the next write finds the device run dry.
  device_.errors = {-EPIPE};
  send({{SoundElement{440, 40}, clock_.now()}});
  EXPECT_EQ(run(), PlayerEnd::Idle);
  EXPECT_EQ(device_.count("recover"), 1u);
  EXPECT_EQ(device_.samples.size(), 40 * kFramesPerUnit);
}

TEST_F(SoundPlayerTest, AnIdleDeviceClosesAndTheNextElementOpensItAgain) {
  device_.whenClosed = [&] { send({{SoundElement{440, 4}, clock_.now()}}); };
  send({{SoundElement{440, 4}, clock_.now()}});
  EXPECT_EQ(run({.idleClose = 20ms, .idleExit = 300ms}), PlayerEnd::Idle);
  EXPECT_EQ(device_.count("open"), 2u);
  EXPECT_EQ(device_.count("close"), 2u);
  EXPECT_EQ(device_.samples.size(), 8 * kFramesPerUnit);
}

TEST_F(SoundPlayerTest, TheIdleTimeCountsFromTheEndOfTheLastElement) {
  const Time start = clock_.now();
  // 200 ms of tone, taken by the device at once; the player stays 100 ms after its end.
  send({{SoundElement{440, 80}, start}});
  EXPECT_EQ(run({.idleClose = 2s, .idleExit = 100ms}), PlayerEnd::Idle);
  EXPECT_GE(clock_.now() - start, 300ms);
}

// A player stopped for three seconds (as with the game's job) in the middle
// of two tones of two seconds each goes on where the game's clock is: the
// rest of the first tone is dropped, and the second sounds its last second,
// faded in as a tone of its own.
TEST_F(SoundPlayerTest, AStreamThatFellBehindSkipsToTheGamesClock) {
  device_.room = 4800;  // the first 100 ms, then the device is full
  device_.whenFull = [&] {
    clock_.shift += 3s;
    device_.giveRoom(FakePcm::kEndless - 4800);
  };
  const Time start = clock_.now();
  send({{SoundElement{440, 800}, start}, {SoundElement{660, 800}, start + 2s}});
  EXPECT_EQ(run(), PlayerEnd::Idle);
  const auto& samples = device_.samples;
  // Within the time the test itself took between the start and the stop.
  ASSERT_GE(samples.size(), 4800u + 47000u);
  ASSERT_LE(samples.size(), 4800u + 48000u);
  EXPECT_LT(std::abs(samples[4800]), 1000) << "the rest of a tone fades in";
  // The 660 Hz tone, not the 440 Hz one: its half period is about 36 samples.
  int changes = 0;
  for (std::size_t i = 4801; i < 4801 + 4800; ++i) changes += (samples[i] > 0) != (samples[i - 1] > 0);
  EXPECT_NEAR(changes, 132, 2);
}

// A stream that opens the device late (the player starting, the device
// opening) plays whole up to half a second late; later than that it skips
// to the game's clock.
struct LateStartCase {
  const char* name;
  Duration late;
  std::size_t frames;  // written of a tone of 2 s
};

void PrintTo(const LateStartCase& test, std::ostream* out) { *out << test.name; }

class SoundPlayerLateStartTest : public SoundPlayerTest, public ::testing::WithParamInterface<LateStartCase> {};

TEST_P(SoundPlayerLateStartTest, PlaysWholeOrSkips) {
  send({{SoundElement{440, 800}, clock_.now() - GetParam().late}});
  EXPECT_EQ(run(), PlayerEnd::Idle);
  EXPECT_NEAR(static_cast<double>(device_.samples.size()), static_cast<double>(GetParam().frames), 480.0);
}

INSTANTIATE_TEST_SUITE_P(Starts, SoundPlayerLateStartTest,
                         ::testing::Values(LateStartCase{"OnTime", 0ms, 96000},
                                           LateStartCase{"LateByTheDevicesOpen", 400ms, 96000},
                                           LateStartCase{"LateByASecondAndAHalf", 1500ms, 24000}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace hv
