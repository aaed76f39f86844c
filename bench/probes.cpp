// The /proc readers of the benchmark: see probes.h.
#include "probes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pty_session.h"

namespace hv::bench {

namespace {

// The number after "Name:" on its line of a /proc status-like text, or 0.
std::uint64_t field(const std::string& text, const std::string& name) {
  // The newline in front ties the match to the start of a line: without it,
  // "voluntary_ctxt_switches:" would also be found inside "nonvoluntary_ctxt_switches:".
  const auto at = text.find("\n" + name + ":");
  // The text's first line has no newline before it, so rfind from position 0 tests that one spot
  // for the name.
  const auto from = at == std::string::npos ? (text.rfind(name + ":", 0) == 0 ? 0 : std::string::npos) : at + 1;
  if (from == std::string::npos) return 0;
  // strtoull skips the blanks after the colon and stops at the unit, so "Rss:   512 kB" gives 512.
  return std::strtoull(text.c_str() + from + name.size() + 1, nullptr, 10);
}

}  // namespace

namespace {

// The counters of every thread of one process, into `shot`.
void addThreads(int pid, bool child, Snapshot& shot) {
  // With an error code, a process that is already gone gives an empty listing instead of an
  // exception, and `shot` stays as it was.
  std::error_code ignored;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
    const std::string tid = entry.path().filename().string();
    const std::string status = e2e::procText(base + "/" + tid + "/status");
    const std::string sched = e2e::procText(base + "/" + tid + "/schedstat");
    // A thread can end between the listing and these reads; it is then left out rather than
    // entered with half its counters.
    if (status.empty() || sched.empty()) continue;
    ThreadCounters counters;
    counters.switches = field(status, "voluntary_ctxt_switches") + field(status, "nonvoluntary_ctxt_switches");
    counters.cpuNs = std::strtoull(sched.c_str(), nullptr, 10);
    counters.child = child;
    const auto nameAt = status.find("Name:");
    if (nameAt != std::string::npos) {
      // The 5 is the length of "Name:". In "Name:\tcat\n" the newline is at 9, so 9 - 0 - 5 = 4
      // characters are taken, "\tcat", and the erase drops the tab.
      const auto end = status.find('\n', nameAt);
      counters.name = status.substr(nameAt + 5, end - nameAt - 5);
      counters.name.erase(0, counters.name.find_first_not_of(" \t"));
    }
    // A thread id belongs to one thread at a time across processes, so the program and its
    // children can share one map.
    shot.threads[std::stoi(tid)] = counters;
  }
}

}  // namespace

Snapshot snapshot(int pid) {
  Snapshot shot{Clock::now(), {}};
  addThreads(pid, false, shot);
  // An empty map means the program is gone, so its children are not looked for.
  if (shot.threads.empty()) return shot;
  for (const int child : e2e::childProcesses(pid)) addThreads(child, true, shot);
  return shot;
}

Activity between(const Snapshot& before, const Snapshot& after) {
  Activity activity;
  activity.seconds = std::chrono::duration<double>(after.at - before.at).count();
  const auto add = [&](const ThreadCounters& thread, std::uint64_t switches, double cpuMs, const std::string& label) {
    Usage& usage = thread.child ? activity.player : activity.game;
    usage.wakeups += switches;
    usage.cpuMs += cpuMs;
    // A thread without a switch gets no entry of its own, though its processor time still went
    // into the usage above.
    if (switches > 0) activity.wakeupsByThread[label] += switches;
  };
  for (const auto& [tid, now] : after.threads) {
    const auto was = before.threads.find(tid);
    const ThreadCounters zero;
    // A thread that started inside the window has no earlier counters, so everything it did
    // counts.
    const ThreadCounters& then = was == before.threads.end() ? zero : was->second;
    if (then.ended) continue;  // gone before the window began
    // Taking off the smaller of the two keeps the unsigned difference from wrapping: 130 after 100
    // gives 30, and 90 after 100 gives 0. The end of a thread counts as one more.
    const std::uint64_t switches = now.switches - std::min(now.switches, then.switches) + (now.ended ? 1 : 0);
    const double cpuMs = static_cast<double>(now.cpuNs - std::min(now.cpuNs, then.cpuNs)) / 1e6;
    add(now, switches, cpuMs, now.name + "/" + std::to_string(tid) + (now.ended ? " (ended)" : ""));
  }
  // A plain snapshot() drops threads that have ended, so one seen only in `before` is counted
  // here: one wakeup, and no processor time, since its last counters are unknown.
  for (const auto& [tid, then] : before.threads) {
    if (after.threads.count(tid) == 0 && !then.ended)
      add(then, 1, 0, then.name + "/" + std::to_string(tid) + " (ended)");
  }
  return activity;
}

std::optional<std::uint64_t> pageFaultsOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  // The fields after the command's name, which ends at the last parenthesis:
  // the state is the first (field 3), minflt field 10, majflt field 12.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // The name may itself hold blanks and parentheses, so splitting into words is reliable only
  // after the last one. Field n of the line is then word n - 3, hence 7 for minflt and 9 for
  // majflt.
  std::istringstream fields(text.substr(close + 1));
  std::vector<std::string> field;
  for (std::string f; fields >> f && field.size() < 10;) field.push_back(f);
  if (field.size() < 10) return std::nullopt;
  return std::stoull(field[7]) + std::stoull(field[9]);
}

std::optional<Memory> memoryOf(int pid) {
  const std::string text = e2e::procText("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (text.empty()) return std::nullopt;
  Memory memory;
  memory.rssKiB = field(text, "Rss");
  memory.pssKiB = field(text, "Pss");
  memory.ussKiB = field(text, "Private_Clean") + field(text, "Private_Dirty");
  if (memory.rssKiB == 0) return std::nullopt;  // a zombie maps nothing
  return memory;
}

std::vector<std::pair<std::string, std::uint64_t>> residentByMapping(int pid, std::size_t count) {
  std::map<std::string, std::uint64_t> sizes;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  std::string name = "[anonymous]";
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    const std::string head = line.substr(0, space);
    // A mapping's first line starts with an address range such as "7f00-7f80"; the lines below it
    // start with a key and a colon. The name set here holds for those lines until the next range.
    if (head.find('-') != std::string::npos && head.find(':') == std::string::npos) {
      std::istringstream words(line);
      std::string word;
      std::vector<std::string> parts;
      while (words >> word) parts.push_back(word);
      name = parts.size() > 5 ? std::filesystem::path(parts[5]).filename().string() : "[anonymous]";
      // Names such as [heap] are kept whole, since taking the file name would cut one that has a
      // slash in it.
      if (parts.size() > 5 && parts[5].front() == '[') name = parts[5];
    } else if (head == "Rss:") {
      // One file is often mapped in several pieces, so their sizes are added up under its name.
      sizes[name] += std::strtoull(line.c_str() + 4, nullptr, 10);
    }
  }
  std::vector<std::pair<std::string, std::uint64_t>> sorted(sizes.begin(), sizes.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (sorted.size() > count) sorted.resize(count);
  return sorted;
}

namespace {

// Each figure keeps its own maximum, so the three may come from different samples.
void keepPeak(Memory& peak, const Memory& memory) {
  peak.rssKiB = std::max(peak.rssKiB, memory.rssKiB);
  peak.pssKiB = std::max(peak.pssKiB, memory.pssKiB);
  peak.ussKiB = std::max(peak.ussKiB, memory.ussKiB);
}

}  // namespace

// The thread starts here and uses the other members at once, which is why thread_ is declared last
// in the class: by then they are all constructed.
TreeSampler::TreeSampler(int pid, std::chrono::milliseconds period)
    : pid_(pid), period_(period), thread_([this] { run(); }) {}

TreeSampler::~TreeSampler() { stop(); }

void TreeSampler::stop() {
  {
    // Set under the mutex, the flag cannot change between run()'s check of it and its wait, so the
    // wakeup is not lost.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The check lets stop() be called again, as the destructor does after an explicit stop.
  if (thread_.joinable()) thread_.join();
}

Snapshot TreeSampler::snapshot() {
  Snapshot shot = hv::bench::snapshot(pid_);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [tid, seen] : lastSeen_) {
    if (shot.threads.count(tid) == 0) {
      ThreadCounters last = seen;
      // The flag makes between() count the end as a wakeup, or leave the thread out if it was
      // already gone when the window began.
      last.ended = true;
      shot.threads[tid] = last;
    }
  }
  return shot;
}

TreeMemory TreeSampler::memory() const {
  TreeMemory memory;
  memory.game = memoryOf(pid_).value_or(Memory{});
  for (const int child : e2e::childProcesses(pid_)) {
    const Memory part = memoryOf(child).value_or(Memory{});
    memory.player.rssKiB += part.rssKiB;
    memory.player.pssKiB += part.pssKiB;
    memory.player.ussKiB += part.ussKiB;
  }
  return memory;
}

Memory TreeSampler::peak() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

Memory TreeSampler::childrenPeak() {
  std::lock_guard<std::mutex> lock(mutex_);
  return childrenPeak_;
}

Memory TreeSampler::totalPeak() {
  std::lock_guard<std::mutex> lock(mutex_);
  return totalPeak_;
}

void TreeSampler::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // The lock is released while /proc is read, so callers asking for a peak do not wait for a
    // whole sample.
    lock.unlock();
    // Nothing while the program is still in its exec, or already gone.
    const TreeMemory memory = this->memory();
    const bool running = memory.game.rssKiB > 0;
    const Snapshot threads = running ? hv::bench::snapshot(pid_) : Snapshot{};
    lock.lock();
    if (running) {
      keepPeak(peak_, memory.game);
      keepPeak(childrenPeak_, memory.player);
      // The sum is taken within one sample. With 30 and 0 KiB first and 20 and 8 later, the
      // separate peaks are 30 and 8, but the total peak is 30, not 38.
      keepPeak(totalPeak_, memory.total());
      for (const auto& [tid, counters] : threads.threads) lastSeen_[tid] = counters;
    }
    // The period is a pause after each sample, not a fixed rate; stop() cuts it short.
    wake_.wait_for(lock, period_, [this] { return stopping_; });
  }
}

}  // namespace hv::bench
