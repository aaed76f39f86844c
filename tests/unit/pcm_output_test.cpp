// The audio output's thread over a stand-in for the sound device: which
// calls it makes and what it writes. Gaps between tones are written as
// silence; a cut-off wakes the thread where it waits for room and drops what
// the device holds (never drains); a device that goes away, or keeps waking
// the thread without room, silences the output for the run; an idle device
// closes and opens again; the thread starts with the first element; and a
// device call that never returns is left behind by a bounded stop.
#include "terminal/pcm_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace hv {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFramesPerUnit = 48000 / 400;

// What the stand-in did and what the test lets it do, shared by both.
struct DeviceState {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;                              // "open", "write", "poll", "drop", "close", ...
  std::vector<std::int16_t> samples;                           // everything written, in order
  std::size_t room = std::numeric_limits<std::size_t>::max();  // frames it still takes
  bool opens = true;
  bool gone = false;       // its descriptor tells that the device has gone
  bool restless = false;   // its descriptor keeps waking the writer, with no room
  bool dropHangs = false;  // drop() does not return until released
  bool released = false;
  int wakes = 0;  // pollEvents calls: how often the writer woke up

  // Waits (generously) until `condition` holds.
  template <typename Condition>
  bool waitFor(Condition condition) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return condition(); });
  }
  bool called(std::string_view call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  std::size_t count(std::string_view call) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
  }
};

// The stand-in for the sound device: it records each call and takes as
// many samples as the state allows.
class FakePcm final : public PcmDevice {
 private:
  // Notes the call and what `act` does, under the state's lock.
  template <typename Act>
  auto record(const char* call, Act act) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->calls.push_back(call);
    const auto result = act();
    state_->changed.notify_all();
    return result;
  }

 public:
  explicit FakePcm(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {
    // A pipe nobody writes to never polls readable: room never comes.
    EXPECT_EQ(pipe2(quiet_, O_CLOEXEC | O_NONBLOCK), 0);
    // An eventfd holding a count always polls readable.
    restlessFd_ = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  ~FakePcm() override {
    ::close(quiet_[0]);
    ::close(quiet_[1]);
    ::close(restlessFd_);
  }

  bool open(unsigned rate, unsigned bufferMicroseconds) override {
    EXPECT_EQ(rate, 48000u);
    EXPECT_LE(bufferMicroseconds, 250000u);
    return record("open", [&] { return state_->opens; });
  }
  long write(const std::int16_t* samples, std::size_t frames) override {
    return record("write", [&]() -> long {
      if (state_->room == 0) return -EAGAIN;
      const std::size_t taken = std::min(frames, state_->room);
      if (state_->room != std::numeric_limits<std::size_t>::max()) state_->room -= taken;
      state_->samples.insert(state_->samples.end(), samples, samples + taken);
      return static_cast<long>(taken);
    });
  }
  bool recover(long) override {
    return record("recover", [] { return false; });
  }
  void start() override {
    record("start", [] { return 0; });
  }
  int pollDescriptors(pollfd* fds, int space) override {
    EXPECT_GE(space, 1);
    return record("poll", [&] {
      fds[0] = {state_->restless || state_->gone ? restlessFd_ : quiet_[0], POLLIN, 0};
      return 1;
    });
  }
  unsigned short pollEvents(pollfd*, int) override {
    return record("events", [&]() -> unsigned short {
      ++state_->wakes;
      return state_->gone ? POLLHUP : 0;
    });
  }
  void drop() override {
    record("drop", [] { return 0; });
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [&] { return !state_->dropHangs || state_->released; });
  }
  void close() override {
    record("close", [] { return 0; });
  }

 private:
  std::shared_ptr<DeviceState> state_;
  int quiet_[2] = {-1, -1};
  int restlessFd_ = -1;
};

class PcmOutputTest : public ::testing::Test {
 protected:
  std::unique_ptr<PcmOutput> makeOutput(PcmOutput::Timing timing = {}) {
    return std::make_unique<PcmOutput>(std::make_unique<FakePcm>(state_), timing);
  }
  // The calls made after the last one named `after`.
  std::vector<std::string> callsAfterLast(std::string_view after) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto last = std::find(state_->calls.rbegin(), state_->calls.rend(), after);
    return {last.base(), state_->calls.end()};
  }

  std::shared_ptr<DeviceState> state_ = std::make_shared<DeviceState>();
};

// How many threads of this process bear the audio thread's name.
int audioThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::ifstream(task.path() / "comm") >> name;
    if (name == "hv-audio") ++count;
  }
  return count;
}

TEST_F(PcmOutputTest, AShortGapBetweenTonesIsWrittenAsSilence) {
  auto output = makeOutput();
  // Two tones of 100 ms, the second 20 ms after the first has ended.
  output->schedule(SoundElement{1000, 40}, Time{});
  output->schedule(SoundElement{500, 40}, Time{} + 120ms);
  const std::size_t tone = 40 * kFramesPerUnit;
  const std::size_t gap = 48000 / 50;
  ASSERT_TRUE(state_->waitFor([&] { return state_->samples.size() >= 2 * tone + gap; }));
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto& samples = state_->samples;
  ASSERT_EQ(samples.size(), 2 * tone + gap);
  auto silent = [&](std::size_t from, std::size_t to) {
    return std::all_of(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to),
                       [](std::int16_t s) { return s == 0; });
  };
  EXPECT_FALSE(silent(0, tone));
  EXPECT_TRUE(silent(tone, tone + gap));
  EXPECT_FALSE(silent(tone + gap, 2 * tone + gap));
}

TEST_F(PcmOutputTest, ACutOffWakesTheWriterWaitingForRoomAndDropsWhatTheDeviceHolds) {
  auto output = makeOutput();
  state_->room = 4800;  // the first 100 ms, then the device is full
  output->schedule(SoundElement{440, 400}, Time{});
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("poll"); })) << "never waited for room";
  output->cutOff();
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("close"); })) << "the cut-off did not reach the writer";
  EXPECT_EQ(callsAfterLast("poll"), (std::vector<std::string>{"drop", "close"}));
  // And the end of the program, while a tune waits for room, drops too.
  state_->room = 0;
  output->schedule(SoundElement{440, 400}, Time{} + 2s);
  ASSERT_TRUE(state_->waitFor([&] { return state_->count("poll") == 2; }));
  EXPECT_TRUE(output->stop());
  EXPECT_EQ(callsAfterLast("poll"), (std::vector<std::string>{"drop", "close"}));
}

TEST_F(PcmOutputTest, ADeviceThatGoesAwaySilencesTheOutputForTheRun) {
  auto output = makeOutput();
  state_->room = 4800;
  state_->gone = true;
  output->schedule(SoundElement{440, 400}, Time{});
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("close"); }));
  EXPECT_EQ(callsAfterLast("events"), (std::vector<std::string>{"drop", "close"}));
  EXPECT_EQ(state_->wakes, 1);
  EXPECT_TRUE(output->stop());
  EXPECT_TRUE(output->silent());
  // Nothing more reaches the device.
  output->schedule(SoundElement{440, 40}, Time{} + 5s);
  EXPECT_EQ(state_->count("open"), 1u);
}

TEST_F(PcmOutputTest, ADeviceThatKeepsWakingTheWriterWithoutRoomIsGivenUp) {
  auto output = makeOutput();
  state_->room = 4800;
  state_->restless = true;
  output->schedule(SoundElement{440, 400}, Time{});
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("close"); })) << "still waking";
  EXPECT_LE(state_->wakes, 100);
  EXPECT_TRUE(output->stop());
  EXPECT_TRUE(output->silent());
}

TEST_F(PcmOutputTest, ADeviceThatDoesNotOpenIsNotTriedAgain) {
  auto output = makeOutput();
  state_->opens = false;
  output->schedule(SoundElement{440, 40}, Time{});
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("open"); }));
  EXPECT_TRUE(output->stop());
  EXPECT_TRUE(output->silent());
  output->schedule(SoundElement{440, 40}, Time{} + 1s);
  EXPECT_EQ(state_->calls, (std::vector<std::string>{"open"}));
}

TEST_F(PcmOutputTest, AnIdleDeviceClosesAndTheNextElementOpensItAgain) {
  auto output = makeOutput({.idleClose = 20ms});
  output->schedule(SoundElement{440, 4}, Time{});
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("close"); }));
  output->schedule(SoundElement{440, 4}, Time{} + 1s);
  ASSERT_TRUE(state_->waitFor([&] { return state_->count("close") == 2; }));
  EXPECT_EQ(state_->count("open"), 2u);
}

TEST_F(PcmOutputTest, TheThreadStartsWithTheFirstElement) {
  auto output = makeOutput();
  EXPECT_EQ(audioThreads(), 0);
  output->schedule(SoundElement{440, 4}, Time{});
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("write"); }));
  EXPECT_EQ(audioThreads(), 1);
  EXPECT_TRUE(output->stop());
  EXPECT_EQ(audioThreads(), 0);
}

TEST_F(PcmOutputTest, AStopThatTheDeviceNeverAnswersLeavesTheThreadBehind) {
  auto output = makeOutput({.stopWait = 50ms});
  state_->room = 4800;
  state_->dropHangs = true;
  output->schedule(SoundElement{440, 400}, Time{});
  ASSERT_TRUE(state_->waitFor([&] { return state_->called("poll"); }));
  EXPECT_FALSE(output->stop());
  output.reset();
  // Let the thread out of the device, and wait for it to end.
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->released = true;
  }
  state_->changed.notify_all();
  EXPECT_TRUE(state_->waitFor([&] { return state_->called("close"); }));
}

}  // namespace
}  // namespace hv
