// What the benchmark reads about a running program from /proc: the context
// switches and processor time of each thread of the program and of the
// processes it started (the game's sound player), and their memory (RSS,
// PSS and USS, the private part), sampled from outside on a timer, so a
// peak is seen even where libraries come and go, and a player that has
// ended still counts with what it did until its last sample.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hv::bench {

using Clock = std::chrono::steady_clock;

struct ThreadCounters {
  std::uint64_t switches = 0;  // voluntary and involuntary context switches
  std::uint64_t cpuNs = 0;     // time on a processor
  std::string name;
  bool child = false;  // a thread of a process the program started (the sound player)
  bool ended = false;  // gone by the snapshot; its counters are the last ones seen
};

struct Snapshot {
  Clock::time_point at;
  std::map<int, ThreadCounters> threads;
};

// The counters of every thread of a program and of its child processes now;
// none once it is gone.
Snapshot snapshot(int pid);

// What a part of a program did: the program's own process, or its children.
struct Usage {
  std::uint64_t wakeups = 0;  // context switches; a thread that ended counts one
  double cpuMs = 0;
};

// What happened between two snapshots of one program.
struct Activity {
  double seconds = 0;
  Usage game;                                            // the program's own process
  Usage player;                                          // the processes it started: the sound player, whichever ran
  std::map<std::string, std::uint64_t> wakeupsByThread;  // "name/tid"

  Usage total() const { return {game.wakeups + player.wakeups, game.cpuMs + player.cpuMs}; }
  double wakeupsPerSecond(const Usage& usage) const {
    return seconds > 0 ? static_cast<double>(usage.wakeups) / seconds : 0;
  }
  double cpuPercent(const Usage& usage) const { return seconds > 0 ? usage.cpuMs / (seconds * 10.0) : 0; }
  double cpuMsPerSecond(const Usage& usage) const { return seconds > 0 ? usage.cpuMs / seconds : 0; }
};
Activity between(const Snapshot& before, const Snapshot& after);

struct Memory {
  std::uint64_t rssKiB = 0;
  std::uint64_t pssKiB = 0;
  std::uint64_t ussKiB = 0;  // Private_Clean + Private_Dirty
};

// The memory of one process now (from /proc/PID/smaps_rollup); nothing once it is gone.
std::optional<Memory> memoryOf(int pid);

// The page faults one process has taken so far, minor and major, its
// children's apart (from /proc/PID/stat); nothing once it is gone.
std::optional<std::uint64_t> pageFaultsOf(int pid);

// The largest resident parts of a process by mapped file, in KiB.
std::vector<std::pair<std::string, std::uint64_t>> residentByMapping(int pid, std::size_t count = 6);

// The memory of a program and its children at one moment.
struct TreeMemory {
  Memory game;
  Memory player;
  Memory total() const {
    return {game.rssKiB + player.rssKiB, game.pssKiB + player.pssKiB, game.ussKiB + player.ussKiB};
  }
};

// Samples a program on a thread of its own every few milliseconds until
// stopped: the peak of each memory figure, of the program, of its children
// together and of the sum at one moment; and the last counters seen of every
// thread, so a snapshot still counts a child that has ended meanwhile.
class TreeSampler {
 public:
  explicit TreeSampler(int pid, std::chrono::milliseconds period = std::chrono::milliseconds(5));
  TreeSampler(const TreeSampler&) = delete;
  TreeSampler& operator=(const TreeSampler&) = delete;
  ~TreeSampler();

  void stop();
  // The program's threads now, with those that ended since the sampling
  // began at the counters they were last seen with.
  Snapshot snapshot();
  // The program and its children now.
  TreeMemory memory() const;
  Memory peak();
  Memory childrenPeak();
  Memory totalPeak();

 private:
  void run();

  int pid_;
  std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  Memory peak_;
  Memory childrenPeak_;
  Memory totalPeak_;
  std::map<int, ThreadCounters> lastSeen_;
  std::thread thread_;
};

}  // namespace hv::bench
