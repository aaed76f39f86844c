// The game's side of the sound player, with stand-in players forked for
// real: the first delivery forks the player; the messages reach it in order
// with their times, a packet at each delivery however large the batch, and a
// cut-off drops what was not yet delivered; the player starts with nothing
// of the game's (signals, descriptors) and under limits of its own; a player that went idle, or is
// about to, is replaced at the next element; one that could not sound, or
// has not opened its device in time, is followed by no other for half a
// minute, and one that died sounding is replaced at the next element, three
// times in a run, then the output is silent; and the end kills a player that
// never reads, without waiting for it.
#include "terminal/sound/sound_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "terminal/system/features.h"

namespace hv {
namespace {

using namespace std::chrono_literals;

// Whether the process runs. Where pidfds name the players, an ended player
// is reaped by the system, and a zombie is one still closing its files (its
// other threads, a sanitizer's, are ending). Where they do not (a portable
// build), an ended player stays a zombie until the game's next reap, and
// counts as ended.
bool exists(int pid) {
  if (kill(pid, 0) != 0) return false;
  if (HIDDENVERSE_HAVE_PIDFD) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end == std::string::npos || end + 2 >= text.size() || text[end + 2] != 'Z';
}

// Waits (generously) until the condition holds, looking every 5 ms.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

// A clock that moves only when the test moves it.
class ManualClock final : public Clock {
 public:
  Time now() const override { return now_; }
  void advanceTo(Duration sinceStart) { now_ = Time{} + sinceStart; }

 private:
  Time now_{};
};

// Tells the game the device opened, as a real player does with its first element.
void sayOpened(int socket) {
  SoundMessage word;
  word.kind = SoundMessage::Opened;
  ::send(socket, &word, sizeof word, MSG_NOSIGNAL);
}

class SoundProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { sigaction(SIGCHLD, nullptr, &savedChild_); }
  void TearDown() override { sigaction(SIGCHLD, &savedChild_, nullptr); }

  // A stand-in player: it says its device opened, then writes a line for
  // every message into the log ("S frequency units start" or "C"), and
  // returns `end` once it has read `messages` of them, or Idle after
  // `quiet` without any.
  SoundProcess::Player loggingPlayer(PlayerEnd end, int messages = 1 << 30, Duration quiet = 300ms) {
    const std::string logFile = logPath();
    return [=](int socket) {
      sayOpened(socket);
      const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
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

  std::string logPath() const { return (dir_.path() / "log").string(); }
  std::string log() const {
    std::ifstream in(dir_.path() / "log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool logged(const std::string& text) const {
    return eventually([&] { return log().find(text) != std::string::npos; });
  }

  SteadyClock clock_;
  test::TempDir dir_{"hv-sound-process"};
  struct sigaction savedChild_ {};
};

TEST_F(SoundProcessTest, TheFirstDeliveryForksThePlayerWhichGetsEveryMessageInOrder) {
  SoundProcess output(clock_, loggingPlayer(PlayerEnd::Idle));
  const Time start = clock_.now();
  output.schedule(SoundElement{440, 4}, start);
  output.schedule(SoundElement{0, 2}, start + 10ms);
  EXPECT_EQ(output.playerPid(), -1) << "forked before the delivery";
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

TEST_F(SoundProcessTest, ABatchLargerThanAPacketReachesThePlayerWhole) {
  SoundProcess output(clock_, loggingPlayer(PlayerEnd::Idle));
  const Time start = clock_.now();
  std::string expected;
  for (int i = 0; i < 150; ++i) {
    output.schedule(SoundElement{100 + i, 1}, start);
    expected += "S " + std::to_string(100 + i) + " 1 " + std::to_string(start.time_since_epoch().count()) + "\n";
  }
  output.deliver();
  EXPECT_TRUE(eventually([&] { return log() == expected; })) << log();
}

// What the player finds when its work begins: every signal at its default
// and none blocked (the game blocks the ending ones), death with the game,
// nothing open but /dev/null on 0 to 2 and its socket on 3 (not the game's
// descriptors, nor one left open by whoever started the game), and limits
// of its own.
TEST_F(SoundProcessTest, ThePlayerStartsWithNothingOfTheGamesAndUnderLimits) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGUSR1);
  sigset_t previousMask;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &blocked, &previousMask), 0);
  struct sigaction handler {};
  handler.sa_handler = [](int) {};
  struct sigaction previousInt {};
  sigaction(SIGINT, &handler, &previousInt);
  const int leftOpen = dup2(STDERR_FILENO, 1000);
  ASSERT_EQ(leftOpen, 1000);
  const int gameFile = open("/dev/null", O_RDONLY);  // no O_CLOEXEC: the player never calls exec
  ASSERT_GE(gameFile, 0);

  const std::string logFile = logPath();
  SoundProcess output(clock_, [logFile](int socket) {
    std::string facts;
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    facts += sigismember(&mask, SIGTERM) || sigismember(&mask, SIGUSR1) ? "blocked " : "unblocked ";
    struct sigaction action {};
    sigaction(SIGINT, nullptr, &action);
    facts += action.sa_handler == SIG_DFL ? "default " : "handled ";
    int deathSignal = 0;
    prctl(PR_GET_PDEATHSIG, &deathSignal);
    facts += deathSignal == SIGKILL ? "dies-with-the-game " : "outlives-the-game ";
    facts += "fds";
    if (DIR* fds = opendir("/proc/self/fd")) {
      const int own = dirfd(fds);
      std::vector<int> open;
      while (const dirent* entry = readdir(fds)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) open.push_back(std::atoi(entry->d_name));
      }
      closedir(fds);
      std::sort(open.begin(), open.end());
      for (const int fd : open) facts += " " + std::to_string(fd);
    }
    char target[64] = {};
    [[maybe_unused]] const ssize_t length = readlink("/proc/self/fd/0", target, sizeof target - 1);
    facts += std::string(" ") + target + " socket-" + std::to_string(socket);
    rlimit addressSpace{};
    rlimit processorTime{};
    getrlimit(RLIMIT_AS, &addressSpace);
    getrlimit(RLIMIT_CPU, &processorTime);
    facts += addressSpace.rlim_cur != RLIM_INFINITY ? " bounded-memory" : " unbounded-memory";
    facts += " cpu-" + std::to_string(processorTime.rlim_cur) + "\n";
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    [[maybe_unused]] const ssize_t put = write(out, facts.data(), facts.size());
    return PlayerEnd::Idle;
  });
  output.schedule(SoundElement{440, 1}, clock_.now());
  output.deliver();

  close(gameFile);
  close(leftOpen);
  sigaction(SIGINT, &previousInt, nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  EXPECT_TRUE(eventually([&] { return !log().empty(); }));
  // Where the system cannot kill it with the game, the player learns of the
  // game's end from its socket.
  const std::string withTheGame = HIDDENVERSE_HAVE_PR_SET_PDEATHSIG ? "dies-with-the-game" : "outlives-the-game";
  // Its memory is bounded where it can tell how much it has mapped.
  const std::string memory = HIDDENVERSE_HAVE_PROC_SELF ? "bounded-memory" : "unbounded-memory";
  EXPECT_EQ(log(), "unblocked default " + withTheGame + " fds 0 1 2 3 /dev/null socket-3 " + memory + " cpu-10\n");
}

// An element that comes in the last sixth of the player's idle time goes to
// a fresh player: the running one may be deciding to exit, and would never read it.
TEST_F(SoundProcessTest, AnElementNearThePlayersIdleMomentGoesToAFreshPlayer) {
  ManualClock clock;
  SoundProcess output(clock, loggingPlayer(PlayerEnd::Idle, 1 << 30, 60s), {.idleExit = 3s});
  output.schedule(SoundElement{440, 4}, clock.now());  // ends at 10 ms
  output.deliver();
  ASSERT_TRUE(logged("S 440 4"));
  const int first = output.playerPid();
  clock.advanceTo(10ms + 2400ms);
  output.schedule(SoundElement{441, 4}, clock.now());
  output.deliver();
  EXPECT_EQ(output.playerPid(), first) << "retired too early";
  ASSERT_TRUE(logged("S 441 4"));
  clock.advanceTo(10ms + 2400ms + 10ms + 2600ms);
  output.schedule(SoundElement{442, 4}, clock.now());
  output.deliver();
  EXPECT_EQ(output.playersStarted(), 2);
  EXPECT_NE(output.playerPid(), first);
}

TEST_F(SoundProcessTest, APlayerThatWentIdleIsReplacedAtTheNextElement) {
  SoundProcess output(clock_, loggingPlayer(PlayerEnd::Idle, 1 << 30, 100ms), {.idleExit = 300ms});
  output.schedule(SoundElement{440, 1}, clock_.now());
  output.deliver();
  const int first = output.playerPid();
  ASSERT_TRUE(eventually([&] { return !exists(first); })) << "the idle player never ended";
  output.schedule(SoundElement{880, 1}, clock_.now());
  output.deliver();
  EXPECT_FALSE(output.silent());
  EXPECT_EQ(output.playersStarted(), 2);
  EXPECT_NE(output.playerPid(), first);
  EXPECT_TRUE(logged("S 880 1")) << log();
}

// A player that went idle before the game expected (it read what it was
// given and left) is replaced at once; the new one keeps the end of what it
// was handed, so it is not retired as idle while that still sounds. The
// stand-ins leave only after two messages: one that also left after the
// game's idle time of quiet would race the game's own decision.
TEST_F(SoundProcessTest, APlayerReplacedEarlyIsNotRetiredWhileItsElementsSound) {
  SoundProcess output(clock_, loggingPlayer(PlayerEnd::Idle, 2, 60s), {.idleExit = 300ms});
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

// However a player ends without sounding: it is followed by no other for
// half a minute (a sound server may come back).
struct EndCase {
  const char* name;
  std::function<PlayerEnd(int)> player;
};

void PrintTo(const EndCase& test, std::ostream* out) { *out << test.name; }

class SoundProcessEndTest : public SoundProcessTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SoundProcessEndTest, PausesTheOutput) {
  ManualClock clock;
  SoundProcess output(clock, GetParam().player);
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  EXPECT_EQ(output.playersStarted(), 1);
  // A player quick to end may be gone, and noticed, before the first send returns.
  if (const int pid = output.playerPid(); pid > 0) {
    ASSERT_TRUE(eventually([&] { return !exists(pid); }));
  }
  // The pause runs 30 s from when the game noticed the end: at the first
  // send (0 s) or at the next (10 s), whichever found the player gone. So
  // it holds at 29 s either way, and is over by 45 s either way.
  for (const Duration at : {10s, 29s}) {
    clock.advanceTo(at);
    output.schedule(SoundElement{440, 1}, clock.now());
    output.deliver();
    EXPECT_EQ(output.playersStarted(), 1) << "at " << at.count() << " ns";
  }
  clock.advanceTo(45s);
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  EXPECT_FALSE(output.silent());
  EXPECT_EQ(output.playersStarted(), 2);
}

const EndCase kEndCases[] = {
    {"CouldNotSound", [](int) { return PlayerEnd::Failed; }},
    {"Threw", [](int) -> PlayerEnd { throw std::runtime_error("no device"); }},
    // Killed before its device opened, as a limit or the open's bound kills it.
    {"DiedOpening",
     [](int) {
       raise(SIGKILL);
       return PlayerEnd::Idle;
     }},
};

INSTANTIATE_TEST_SUITE_P(Ends, SoundProcessEndTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A player that dies sounding (here each one, once it has its element) is
// replaced at the next element, and that element goes to the new one; after
// the fourth death the output is silent for the run.
TEST_F(SoundProcessTest, APlayerThatDiedSoundingIsReplacedThreeTimesInARun) {
  const std::string logFile = logPath();
  SoundProcess output(clock_, [logFile](int socket) {
    sayOpened(socket);
    SoundMessage packet[kMessagesPerPacket];
    if (recv(socket, packet, sizeof packet, 0) > 0) {
      const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      const std::string line = std::to_string(packet[0].frequencyHz) + "\n";
      [[maybe_unused]] const ssize_t put = write(out, line.data(), line.size());
    }
    raise(SIGKILL);
    return PlayerEnd::Idle;
  });
  std::string expected;
  for (int element = 1; element <= 5; ++element) {
    output.schedule(SoundElement{100 + element, 1}, clock_.now());
    output.deliver();
    EXPECT_EQ(output.playersStarted(), std::min(element, 4)) << "element " << element;
    EXPECT_EQ(output.silent(), element == 5) << "element " << element;
    if (element <= 4) {
      expected += std::to_string(100 + element) + "\n";
      ASSERT_TRUE(eventually([&] { return log() == expected; })) << log();
      const int pid = output.playerPid();
      ASSERT_TRUE(eventually([&] { return !exists(pid); }));
    }
  }
}

// A player that has not opened its device within the bound (stuck in a
// sound server that does not answer) counts as failed: it is ended, and no
// other is forked for half a minute.
TEST_F(SoundProcessTest, APlayerThatHasNotOpenedInTimeCountsAsFailed) {
  ManualClock clock;
  const std::string logFile = logPath();
  SoundProcess output(clock, [logFile](int socket) {
    // Reads on, and never opens.
    for (;;) {
      SoundMessage packet[kMessagesPerPacket];
      if (recv(socket, packet, sizeof packet, 0) <= 0) return PlayerEnd::GameGone;
      const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      [[maybe_unused]] const ssize_t put = write(out, "read\n", 5);
      close(out);
    }
  });
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  const int player = output.playerPid();
  clock.advanceTo(1500ms);
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  EXPECT_EQ(output.playerPid(), player);
  EXPECT_TRUE(eventually([&] { return log() == "read\nread\n"; })) << log();
  clock.advanceTo(2500ms);
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  EXPECT_EQ(output.playerPid(), -1);
  EXPECT_TRUE(eventually([&] { return !exists(player); }));
  clock.advanceTo(30s);
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  EXPECT_EQ(output.playersStarted(), 1);
  clock.advanceTo(33s);
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  EXPECT_EQ(output.playersStarted(), 2);
  EXPECT_FALSE(output.silent());
}

// Nor is one that never opened retired as idle when the next element comes
// late, which would fork a fresh player, stuck the same way, for every tone.
TEST_F(SoundProcessTest, APlayerThatNeverOpenedIsNotReplacedAsIfIdle) {
  ManualClock clock;
  SoundProcess output(clock, [](int socket) {
    for (;;) {
      SoundMessage packet[kMessagesPerPacket];
      if (recv(socket, packet, sizeof packet, 0) <= 0) return PlayerEnd::GameGone;
    }
  });
  output.schedule(SoundElement{440, 1}, clock.now());
  output.deliver();
  for (const Duration at : {5s, 10s, 20s}) {
    clock.advanceTo(at);
    output.schedule(SoundElement{440, 1}, clock.now());
    output.deliver();
  }
  EXPECT_EQ(output.playersStarted(), 1);
}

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
