// What the benchmark reads about a running process from /proc: the context
// switches and processor time of each of its threads, and its memory (RSS,
// PSS and USS, the private part) sampled from outside on a timer, so the
// peak is seen even where libraries come and go.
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
};

struct Snapshot {
  Clock::time_point at;
  std::map<int, ThreadCounters> threads;
};

// The counters of every thread of a process now; no threads once it is gone.
Snapshot snapshot(int pid);

// What happened between two snapshots of one process.
struct Activity {
  double seconds = 0;
  std::uint64_t wakeups = 0;  // context switches; a thread that ended counts one
  double cpuMs = 0;
  std::map<std::string, std::uint64_t> wakeupsByThread;  // "name/tid"
  double wakeupsPerSecond() const { return seconds > 0 ? static_cast<double>(wakeups) / seconds : 0; }
  double cpuPercent() const { return seconds > 0 ? cpuMs / (seconds * 10.0) : 0; }
  double cpuMsPerSecond() const { return seconds > 0 ? cpuMs / seconds : 0; }
};
Activity between(const Snapshot& before, const Snapshot& after);

struct Memory {
  std::uint64_t rssKiB = 0;
  std::uint64_t pssKiB = 0;
  std::uint64_t ussKiB = 0;  // Private_Clean + Private_Dirty
};

// The memory of a process now (from /proc/PID/smaps_rollup); nothing once it is gone.
std::optional<Memory> memoryOf(int pid);

// The largest resident parts of a process by mapped file, in KiB.
std::vector<std::pair<std::string, std::uint64_t>> residentByMapping(int pid, std::size_t count = 6);

// Samples a process's memory every few milliseconds on a thread of its own
// until stopped, keeping the peak of each figure: of the process, of its
// children together (the game's sound player, whichever runs), and of the sum.
class MemorySampler {
 public:
  explicit MemorySampler(int pid, std::chrono::milliseconds period = std::chrono::milliseconds(5));
  MemorySampler(const MemorySampler&) = delete;
  MemorySampler& operator=(const MemorySampler&) = delete;
  ~MemorySampler();

  void stop();
  Memory peak();
  Memory childrenPeak();
  Memory totalPeak();
  int samples();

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
  int samples_ = 0;
  std::thread thread_;
};

}  // namespace hv::bench
