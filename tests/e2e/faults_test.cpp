// End-to-end tests of the faults a hostile world brings, each injected into
// the real binary: a sound server that stops answering or dies while the
// intro tune plays, a crash in the game or in its sound player process (the
// player is started again, three times in a run),
// every signal that would end the process, standard error closed, too few
// file descriptors, too little memory or too many processes for the sound
// player, and sound settings that make every player fail (they cost one
// player, not one per tone).
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "expectations.h"
#include "pty_session.h"
#include "sound_server.h"
#include "terminal/system/features.h"

namespace hv::e2e {
namespace {

// The thread libpulse runs for the ALSA plugin: it exists while the device is open.
constexpr std::string_view kPulseThread = "threaded-ml";

// The game's sound player process, while one runs.
std::optional<int> soundPlayer(const PtySession& session) {
  const std::vector<int> children = childProcesses(session.pid());
  if (children.empty()) return std::nullopt;
  return children.front();
}

// The sound player's thread of that name, if it runs.
std::optional<ThreadInfo> playerThreadNamed(const PtySession& session, std::string_view name) {
  const std::optional<int> player = soundPlayer(session);
  if (!player) return std::nullopt;
  for (const ThreadInfo& thread : threadsOf(*player)) {
    if (thread.name == name) return thread;
  }
  return std::nullopt;
}

// Whether the process holds the sound library (or the plugin's) mapped.
bool mapsSoundLibrary(int pid) {
  const std::string map = memoryMap(pid);
  return map.find("libasound") != std::string::npos || map.find("libpulse") != std::string::npos;
}

// A game playing its intro tune into a private sound server.
class WithSoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kSoundPlayer && needsSoundPlayer()) GTEST_SKIP() << kNoSoundPlayer;
    ASSERT_TRUE(server_.ready()) << server_.problem();
  }

  // Whether the case needs the game to have a sound player (a silent game's still plays it).
  virtual bool needsSoundPlayer() const { return true; }

  // Starts the game with its sound sent to the server, and waits until the
  // title shows and the sound player has the device open (the tune is
  // sounding); the game's own process holds no sound library.
  PtySession& startPlaying(SessionOptions options = {}) {
    dir_.writeFile("HMX.TXT", titleFile());
    options.workDir = dir_.path();
    options.environment.push_back(server_.alsaConfiguration());
    session_.emplace(options);
    EXPECT_TRUE(session_->waitForText(titleLine(22))) << session_->screenText();
    EXPECT_TRUE(session_->waitForProgram([&] { return playerThreadNamed(*session_, kPulseThread).has_value(); }))
        << "the sound device never opened";
    player_ = soundPlayer(*session_).value_or(-1);
    EXPECT_FALSE(mapsSoundLibrary(session_->pid()));
    return *session_;
  }

  // Waits until the sound player seen at the start has gone.
  bool playerGone() {
    return session_->waitForProgram([&] { return !processRuns(player_); });
  }

  // Waits until the game's sound player has gone and no other has come.
  bool noPlayer() {
    return session_->waitForProgram([&] { return !soundPlayer(*session_); });
  }

  SoundServer server_;
  TempDir dir_;
  std::optional<PtySession> session_;
  int player_ = -1;
};

// Ways to end the game once the sound server has stopped answering.
struct FrozenCase {
  const char* name;
  enum class Ending { F1DuringTheTune, SigtermDuringTheTune, CtrlCAtTheLevelPrompt } ending;
  int status;
  std::string_view message;
};

void PrintTo(const FrozenCase& test, std::ostream* out) { *out << test.name; }

class FrozenSoundServer : public WithSoundServer, public ::testing::WithParamInterface<FrozenCase> {};

// The game never waits on its sound player, stuck in the library: the
// tune's timing goes on, each ending ends the program with its own status,
// the terminal restored, and the player goes with it.
TEST_P(FrozenSoundServer, EndsTheGameAsUsual) {
  const FrozenCase& test = GetParam();
  PtySession& session = startPlaying();
  server_.freeze();
  switch (test.ending) {
    case FrozenCase::Ending::F1DuringTheTune: session.sendFunctionKey(1); break;
    case FrozenCase::Ending::SigtermDuringTheTune: session.signal(SIGTERM); break;
    case FrozenCase::Ending::CtrlCAtTheLevelPrompt:
      ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
      session.send("\003");
      ASSERT_TRUE(session.waitForText(kHitAnyKey)) << session.screenText();
      break;
  }
  const auto status =
      test.ending == FrozenCase::Ending::CtrlCAtTheLevelPrompt ? pressKeyUntilExit(session) : session.waitForExit();
  expectExit(session, status, test.status, test.message);
  expectTerminalRestored(session);
  EXPECT_TRUE(playerGone()) << "the sound player outlived the game";
}

const FrozenCase kFrozenCases[] = {
    {"F1DuringTheTune", FrozenCase::Ending::F1DuringTheTune, 0, ""},
    {"SigtermDuringTheTune", FrozenCase::Ending::SigtermDuringTheTune, 128 + SIGTERM,
     "hiddenverse: ended by signal TERM\n"},
    {"CtrlCAtTheLevelPrompt", FrozenCase::Ending::CtrlCAtTheLevelPrompt, 130, "hiddenverse: break\n"},
};

INSTANTIATE_TEST_SUITE_P(Endings, FrozenSoundServer, ::testing::ValuesIn(kFrozenCases),
                         [](const auto& test) { return std::string(test.param.name); });

using LiveSoundServer = WithSoundServer;

// The end of the program cuts the sound off: the device's buffer is dropped,
// and the program does not wait for the tune, nine seconds of which are left.
TEST_F(LiveSoundServer, ASignalDuringTheTuneEndsTheProgramAtOnce) {
  PtySession& session = startPlaying();
  session.signal(SIGTERM);
  const auto status = session.waitForExit(std::chrono::seconds(5));
  ASSERT_TRUE(status) << "still running five seconds later";
  EXPECT_EQ(status->code, 128 + SIGTERM);
  expectTerminalRestored(session);
}

// The whole sound path once, start to end: the tune, the sound player
// ending after its idle seconds at the level prompt, leaving no process and
// no sound library mapped, and F1.
TEST_F(LiveSoundServer, TheTunePlaysAndThePlayerEndsAtThePrompt) {
  PtySession& session = startPlaying();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  EXPECT_TRUE(playerGone()) << "the sound player still runs at the prompt";
  EXPECT_TRUE(noPlayer());
  EXPECT_FALSE(mapsSoundLibrary(session.pid()));
  expectQuitWithF1(session);
  expectTerminalRestored(session);
}

using DeadSoundServer = WithSoundServer;

// The sound player notices the dead device and ends, and the game goes
// silent: nothing spins, no other player is started, and no thread but the
// game's own wakes up while the game goes on.
TEST_F(DeadSoundServer, LeavesTheGameQuiet) {
  PtySession& session = startPlaying();
  const auto cpuBefore = session.cpuTimeSoFar();
  const auto playerCpuBefore = cpuTimeOf(player_);
  ASSERT_TRUE(cpuBefore && playerCpuBefore);
  server_.kill();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  const auto cpuAtPrompt = session.cpuTimeSoFar();
  ASSERT_TRUE(cpuAtPrompt);
  // Eight seconds of the tune were left: a spin would have used them all.
  EXPECT_LT(*cpuAtPrompt - *cpuBefore, std::chrono::milliseconds(1000));
  if (const auto playerCpu = cpuTimeOf(player_)) {
    EXPECT_LT(*playerCpu - *playerCpuBefore, std::chrono::milliseconds(1000)) << "the sound player spins";
  }
  EXPECT_TRUE(playerGone()) << "the sound player outlived its device";

  std::map<int, long> before;
  for (const ThreadInfo& thread : session.threads()) before[thread.tid] = thread.switches;
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  for (const ThreadInfo& thread : session.threads()) {
    if (thread.tid == session.pid() || !before.contains(thread.tid)) continue;
    EXPECT_LE(thread.switches - before[thread.tid], 2) << thread.name << " woke up";
  }
  EXPECT_FALSE(soundPlayer(session)) << "another sound player was started";
  session.sendFunctionKey(1);
  session.send("a\r");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_EQ(status->code, 0);
}

using Crash = WithSoundServer;

// A crash in the game while its sound plays hands back every terminal the
// game changed (here standard input is a terminal of its own, apart from
// the output's, whose modes ncurses changes), and the sound player dies with it.
TEST_F(Crash, OfTheGameHandsBothTerminalsBack) {
  SessionOptions options;
  options.separateInput = true;
  PtySession& session = startPlaying(options);
  session.signal(SIGSEGV);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, SIGSEGV);
  expectTerminalRestored(session);
  EXPECT_TRUE(playerGone()) << "the sound player outlived the game";
}

// A sound player killed while it sounds is started again at the next
// element, three times in a run; the fourth kill leaves the game silent for
// the run. The game's timing never changes: the level screen comes when the
// ten-second intro tune would have ended, and each letter turn goes as usual.
TEST_F(Crash, OfTheSoundPlayerRestartsItThreeTimesThenLeavesTheGameSilent) {
  PtySession& session = startPlaying();
  const auto titleShown = std::chrono::steady_clock::now();
  int player = player_;
  ASSERT_TRUE(session.waitForProgram([&] { return waitsInPoll(player); }));
  // The player's one thread, in its loop.
  syscall(SYS_tgkill, player, player, SIGKILL);
  ASSERT_TRUE(session.waitForProgram([&] { return !processRuns(player); }));
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  // The tune holds the game for 9.9375 s from its start, just after the title.
  EXPECT_GE(std::chrono::steady_clock::now() - titleShown, std::chrono::milliseconds(9000));
  EXPECT_FALSE(soundPlayer(session)) << "a sound player was started with no element to play";
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  // Letter turns with their tones. A turn's tones may reach the game's
  // player in more than one delivery (a slow build makes more), so a turn
  // can start more than one player: each is killed once it sounds, and
  // counted, until the game has started three again. After that, a turn
  // starts none.
  int restarts = 0;
  int turnsInSilence = 0;
  for (const char letter : std::string("QZXJKV")) {
    session.send("A\r");
    ASSERT_TRUE(session.waitForTextAt(18, 28, "ENTER YOUR SELECTION: ")) << session.screenText();
    session.send(std::string(1, letter) + "\r");
    ASSERT_TRUE(session.waitForTextAt(22, 28, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
    // The game waits for the space bar: every tone of the turn has been handed over.
    ASSERT_TRUE(session.waitForProgram([&] { return waitsInPoll(session.pid()); }));
    while (const std::optional<int> next = soundPlayer(session)) {
      ASSERT_NE(*next, player) << "the killed player still runs";
      ASSERT_LT(restarts, 3) << "a sound player was started a fourth time, at the letter " << letter;
      ASSERT_TRUE(session.waitForProgram([&] { return waitsInPoll(*next); })) << "the player never sounded";
      player = *next;
      ++restarts;
      syscall(SYS_tgkill, player, player, SIGKILL);
      ASSERT_TRUE(session.waitForProgram([&] { return !processRuns(player); }));
    }
    if (restarts == 3) ++turnsInSilence;
    session.send(" ");
    ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
    if (turnsInSilence == 2) break;
  }
  EXPECT_EQ(turnsInSilence, 2) << "the game did not start its player three times again";
  EXPECT_EQ(restarts, 3);
  expectQuitWithF1(session);
  expectTerminalRestored(session);
}

// What the sound players of a game cost, sampled from outside every 2 ms
// while the game runs: how many there were, and the most memory one held.
class PlayerWatch {
 public:
  explicit PlayerWatch(int game) : thread_([this, game] { watch(game); }) {}
  ~PlayerWatch() { stop(); }
  PlayerWatch(const PlayerWatch&) = delete;
  PlayerWatch& operator=(const PlayerWatch&) = delete;

  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::size_t players() const { return seen_.size(); }
  long peakKiB() const { return peakKiB_; }

 private:
  void watch(int game) {
    while (!stopping_) {
      for (const int player : childProcesses(game)) {
        seen_.insert(player);
        std::ifstream status("/proc/" + std::to_string(player) + "/status");
        for (std::string line; std::getline(status, line);) {
          if (line.starts_with("VmHWM:")) peakKiB_ = std::max(peakKiB_, std::atol(line.c_str() + 6));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::atomic<bool> stopping_{false};
  std::set<int> seen_;
  long peakKiB_ = 0;
  std::thread thread_;
};

// A sound configuration the library chokes on (one that never ends), or no
// sound server to reach, costs one sound player per half minute, never one
// per tone: the player fails within its limits, far below what reading the
// endless configuration would take, and the game plays on in silence with
// the same timing.
struct HostileCase {
  const char* name;
  std::vector<std::string> environment;
};

void PrintTo(const HostileCase& test, std::ostream* out) { *out << test.name; }

class HostileSoundSetting : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    if (!kSoundPlayer) GTEST_SKIP() << kNoSoundPlayer;
  }
};

TEST_P(HostileSoundSetting, CostsOnePlayerForManyTones) {
  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
  SessionOptions options{dir.path()};
  options.environment = GetParam().environment;
  PtySession session(options);
  PlayerWatch watch(session.pid());
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  const auto titleShown = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  EXPECT_GE(std::chrono::steady_clock::now() - titleShown, std::chrono::milliseconds(9500));
  session.send("1\r");
  ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  // Three letter turns, each with its tone.
  for (const char letter : std::string("QZX")) {
    session.send("A\r");
    ASSERT_TRUE(session.waitForTextAt(18, 28, "ENTER YOUR SELECTION: ")) << session.screenText();
    session.send(std::string(1, letter) + "\r");
    ASSERT_TRUE(session.waitForTextAt(22, 28, "PRESS SPACE BAR TO CONTINUE")) << session.screenText();
    session.send(" ");
    ASSERT_TRUE(session.waitForTextAt(20, 28, kActionPrompt)) << session.screenText();
  }
  // Before the end: a sanitizer's leak checker is a child process of its own.
  watch.stop();
  expectQuitWithF1(session);
  EXPECT_EQ(watch.players(), 1u);
  EXPECT_LT(watch.peakKiB(), 300 * 1024) << "the player's memory is not bounded";
  expectTerminalRestored(session);
}

const HostileCase kHostileCases[] = {
    {"EndlessConfiguration", {"ALSA_CONFIG_PATH=/dev/zero"}},
    {"NoSoundServer", {"PULSE_SERVER=unix:/nonexistent/hiddenverse-sound-server"}},
};

INSTANTIATE_TEST_SUITE_P(Settings, HostileSoundSetting, ::testing::ValuesIn(kHostileCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Every signal whose default action ends the process ends the game with the
// terminal restored and status 128 + n.
class EveryEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EveryEndingSignal, EndsTheGameDuringTheTitle) {
  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
  PtySession session({dir.path()});
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText();
  session.signal(GetParam());
  const auto status = session.waitForExit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, 128 + GetParam());
  EXPECT_TRUE(session.standardError().starts_with("hiddenverse: ended by signal ")) << session.standardError();
  expectTerminalRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, EveryEndingSignal,
                         ::testing::Values(SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
                                           SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX),
                         [](const auto& test) {
                           const char* name = sigabbrev_np(test.param);
                           return name != nullptr ? std::string(name) : "RT" + std::to_string(test.param);
                         });

// Started with standard error closed, the game takes none of the three
// standard descriptors for a file of its own and never spins.
TEST(ClosedStandardError, TheGameRunsAsUsualWithoutSpinning) {
  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
  SessionOptions options{dir.path()};
  options.closeStandardError = true;
  PtySession session(options);
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  const auto cpu = session.cpuTimeSoFar();
  ASSERT_TRUE(cpu);
  // The intro tune took ten seconds of waiting; a spin would have used them.
  EXPECT_LT(*cpu, std::chrono::seconds(2));
  session.sendFunctionKey(1);
  session.send("1\r");
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  expectTerminalRestored(session);
}

// With too few file descriptors the game says so, and does not blame the terminal type.
TEST(TooFewFileDescriptors, AreReportedAsSuchWithStatusTwo) {
  // UBSan probes memory through a pipe of its own, and with no descriptor
  // left reports a type error of its own making.
  if (kSanitized) GTEST_SKIP() << "a sanitizer's runtime needs descriptors of its own";
  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
  SessionOptions options{dir.path()};
  options.limits = {{RLIMIT_NOFILE, 4}};
  PtySession session(options);
  expectExit(session, session.waitForExit(), 2, "hiddenverse: Too many open files\n");
  expectTerminalRestored(session);
}

// One descriptor more lets the terminal start; the title file then cannot be
// opened, and the game's own report names the reason.
TEST(TooFewFileDescriptors, ForTheTitleFileAreReportedByTheGame) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's runtime needs descriptors of its own";
  // The descriptor of the terminal's description is closed before the timer
  // takes its number; without a timer the title file takes it, and no limit
  // lets the terminal start and stops the title file.
  if (!HIDDENVERSE_HAVE_TIMERFD)
    GTEST_SKIP() << "no timer descriptor in this build: the title file opens where the terminal does";
  TempDir dir;
  dir.writeFile("HMX.TXT", titleFile());
  SessionOptions options{dir.path()};
  // The self-pipe that stands in for a signal descriptor takes two.
  options.limits = {{RLIMIT_NOFILE, HIDDENVERSE_HAVE_SIGNALFD ? 5 : 6}};
  PtySession session(options);
  ASSERT_TRUE(session.waitForText(kHitAnyKey)) << session.screenText();
  EXPECT_NE(session.screenText().find("Too many open files in "), std::string::npos) << session.screenText();
  const auto status = pressKeyUntilExit(session);
  ASSERT_TRUE(status) << session.screenText();
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(session.standardError().find("Too many open files"), std::string::npos) << session.standardError();
  expectTerminalRestored(session);
}

// Where the sound player cannot be started or cannot sound, the game plays
// in silence on the same schedule: the level screen comes when the
// ten-second intro tune would have ended. The sound would reach a live
// server but for the limit.
struct NoRoomCase {
  const char* name;
  std::vector<std::pair<int, rlim_t>> limits;
  std::vector<std::string> commandPrefix;
};

void PrintTo(const NoRoomCase& test, std::ostream* out) { *out << test.name; }

class NoRoomForTheSoundPlayer : public WithSoundServer, public ::testing::WithParamInterface<NoRoomCase> {
 protected:
  // A silent game plays on the same schedule all the more.
  bool needsSoundPlayer() const override { return false; }
};

TEST_P(NoRoomForTheSoundPlayer, TheGamePlaysInSilenceWithTheSameTiming) {
  // The leak checker's tracer at exit is a process of its own, which the fork filter refuses.
  if (kSanitized) GTEST_SKIP() << "a sanitizer needs more address space, or a process of its own, than the case leaves";
  dir_.writeFile("HMX.TXT", titleFile());
  SessionOptions options{dir_.path()};
  options.environment.push_back(server_.alsaConfiguration());
  options.limits = GetParam().limits;
  options.commandPrefix = GetParam().commandPrefix;
  session_.emplace(options);
  PtySession& session = *session_;
  ASSERT_TRUE(session.waitForText(titleLine(22))) << session.screenText() << session.standardError();
  const auto titleShown = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.waitForTextAt(14, 26, kLevelPrompt)) << session.screenText();
  // The tune holds the game for 9.9375 s from its start, just after the title.
  EXPECT_GE(std::chrono::steady_clock::now() - titleShown, std::chrono::milliseconds(9500));
  EXPECT_FALSE(soundPlayer(session));
  expectQuitWithF1(session);
  expectTerminalRestored(session);
}

const NoRoomCase kNoRoomCases[] = {
    // The game needs about 5 MB of address space, and so does the player
    // forked from it; the sound library's own thread takes a stack of 8 MB.
    {"AddressSpaceForTheSoundLibrary", {{RLIMIT_STACK, 8u << 20}, {RLIMIT_AS, 10u << 20}}, {}},
    // The fork itself fails, as it does where processes or memory run out.
    {"ProcessForThePlayer", {}, {HIDDENVERSE_WITHOUT_FORK}},
};

INSTANTIATE_TEST_SUITE_P(Limits, NoRoomForTheSoundPlayer, ::testing::ValuesIn(kNoRoomCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace hv::e2e
