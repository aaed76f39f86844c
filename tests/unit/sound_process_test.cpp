// The sound player process, with stand-in players forked for real: the
// messages reach the player in order with their times, a packet at each
// delivery, and a cut-off drops what was not yet delivered; a player that went
// idle is replaced at the next element, one that could not sound or died
// silences the output for the run, and the end kills a player that never
// reads, without waiting for it.
#include "terminal/sound/sound_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace hv {
namespace {

using namespace std::chrono_literals;

// Whether the process exists (an ended player is reaped by the system).
bool exists(int pid) { return kill(pid, 0) == 0; }

// Waits (generously) until the condition holds, looking every 5 ms.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

class SoundProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { sigaction(SIGCHLD, nullptr, &savedChild_); }
  void TearDown() override { sigaction(SIGCHLD, &savedChild_, nullptr); }

  // A stand-in player: it writes a line for every message into the log
  // ("S frequency units start" or "C"), and returns `end` once it has read
  // `messages` of them, or Idle after `quiet` without any.
  SoundProcess::Player loggingPlayer(PlayerEnd end, int messages = 1 << 30, Duration quiet = 300ms) {
    const std::string log = (dir_.path() / "log").string();
    return [=](int socket) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      for (int read = 0; read < messages;) {
        pollfd fd{socket, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count())) == 0) {
          return PlayerEnd::Idle;
        }
        SoundMessage packet[kMessagesPerPacket];
        const ssize_t got = recv(socket, packet, sizeof packet, 0);
        if (got <= 0) return PlayerEnd::GameGone;
        std::string lines;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof *packet; ++i, ++read) {
          const SoundMessage& message = packet[i];
          lines += message.kind == SoundMessage::Schedule
                       ? "S " + std::to_string(message.frequencyHz) + " " + std::to_string(message.units) + " " +
                             std::to_string(message.startNs) + "\n"
                       : "C\n";
        }
        [[maybe_unused]] const ssize_t put = write(out, lines.data(), lines.size());
      }
      return end;
    };
  }

  std::string log() const {
    std::ifstream in(dir_.path() / "log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  SteadyClock clock_;
  test::TempDir dir_{"hv-sound-process"};
  struct sigaction savedChild_ {};
};

TEST_F(SoundProcessTest, TheFirstElementForksThePlayerWhichGetsEveryMessageInOrder) {
  SoundProcess output(clock_, loggingPlayer(PlayerEnd::Idle));
  EXPECT_EQ(output.playerPid(), -1);
  const Time start = clock_.now();
  output.schedule(SoundElement{440, 4}, start);
  output.schedule(SoundElement{0, 2}, start + 10ms);
  output.deliver();
  // Not delivered before the cut-off, so cut off before it was ever sent.
  output.schedule(SoundElement{880, 2}, start + 20ms);
  output.cutOff();
  EXPECT_EQ(output.playersStarted(), 1);
  EXPECT_GT(output.playerPid(), 0);
  EXPECT_NE(output.playerPid(), getpid());
  const std::string expected = "S 440 4 " + std::to_string(start.time_since_epoch().count()) + "\nS 0 2 " +
                               std::to_string((start + 10ms).time_since_epoch().count()) + "\nC\n";
  EXPECT_TRUE(eventually([&] { return log() == expected; })) << log();
}

TEST_F(SoundProcessTest, APlayerThatWentIdleIsReplacedAtTheNextElement) {
  SoundProcess output(clock_, loggingPlayer(PlayerEnd::Idle, 1 << 30, 100ms), 300ms);
  output.schedule(SoundElement{440, 1}, clock_.now());
  output.deliver();
  const int first = output.playerPid();
  ASSERT_TRUE(eventually([&] { return !exists(first); })) << "the idle player never ended";
  output.schedule(SoundElement{880, 1}, clock_.now());
  output.deliver();
  EXPECT_FALSE(output.silent());
  EXPECT_EQ(output.playersStarted(), 2);
  EXPECT_NE(output.playerPid(), first);
  EXPECT_TRUE(eventually([&] { return log().find("S 880 1") != std::string::npos; })) << log();
}

// A player that went idle before the game expected (it read what it was
// given and left) is replaced at once; the new one keeps the end of what it
// was handed, so it is not retired as idle while that still sounds. The
// stand-ins leave only after two messages: one that also left after the
// game's idle time of quiet would race the game's own decision.
TEST_F(SoundProcessTest, APlayerReplacedEarlyIsNotRetiredWhileItsElementsSound) {
  SoundProcess output(clock_, loggingPlayer(PlayerEnd::Idle, 2, 60s), 300ms);
  const SoundElement long5s{440, 2000};
  output.schedule(long5s, clock_.now());
  output.deliver();
  output.schedule(long5s, clock_.now());
  output.deliver();
  const int first = output.playerPid();
  ASSERT_TRUE(eventually([&] { return !exists(first); })) << "the player never ended";
  output.schedule(long5s, clock_.now());
  output.deliver();
  EXPECT_EQ(output.playersStarted(), 2);
  std::this_thread::sleep_for(300ms);
  output.schedule(long5s, clock_.now());
  output.deliver();
  EXPECT_EQ(output.playersStarted(), 2);
  EXPECT_FALSE(output.silent());
}

// However the player ends without going idle, the output is silent for the
// run: no other player is forked for the elements that follow.
struct EndCase {
  const char* name;
  std::function<PlayerEnd(int)> player;
};

class SoundProcessEndTest : public SoundProcessTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SoundProcessEndTest, SilencesTheOutputForTheRun) {
  SoundProcess output(clock_, GetParam().player);
  output.schedule(SoundElement{440, 1}, clock_.now());
  output.deliver();
  EXPECT_EQ(output.playersStarted(), 1);
  // A player quick to end may be gone, and noticed, before the first send returns.
  if (const int pid = output.playerPid(); pid > 0) {
    ASSERT_TRUE(eventually([&] { return !exists(pid); }));
  }
  for (int i = 0; i < 2; ++i) {
    output.schedule(SoundElement{440, 1}, clock_.now());
    output.deliver();
  }
  EXPECT_TRUE(output.silent());
  EXPECT_EQ(output.playersStarted(), 1);
  EXPECT_EQ(output.playerPid(), -1);
}

const EndCase kEndCases[] = {
    {"CouldNotSound", [](int) { return PlayerEnd::Failed; }},
    {"Crashed",
     [](int) {
       raise(SIGKILL);
       return PlayerEnd::Idle;
     }},
    {"Threw", [](int) -> PlayerEnd { throw std::runtime_error("no device"); }},
};

INSTANTIATE_TEST_SUITE_P(Ends, SoundProcessEndTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SoundProcessTest, TheEndKillsAPlayerThatNeverReadsWithoutWaitingForIt) {
  auto output = std::make_unique<SoundProcess>(clock_, [](int) {
    for (;;) pause();
    return PlayerEnd::Idle;
  });
  // More messages than the socket holds: the game never blocks on them.
  for (int i = 0; i < 5000; ++i) output->schedule(SoundElement{440, 1}, clock_.now());
  const int pid = output->playerPid();
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(output->silent());
  output.reset();
  EXPECT_TRUE(eventually([&] { return !exists(pid); }));
}

}  // namespace
}  // namespace hv
