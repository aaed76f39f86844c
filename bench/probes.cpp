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
  const auto at = text.find("\n" + name + ":");
  const auto from = at == std::string::npos ? (text.rfind(name + ":", 0) == 0 ? 0 : std::string::npos) : at + 1;
  if (from == std::string::npos) return 0;
  return std::strtoull(text.c_str() + from + name.size() + 1, nullptr, 10);
}

}  // namespace

Snapshot snapshot(int pid) {
  Snapshot shot{Clock::now(), {}};
  std::error_code ignored;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
    const std::string tid = entry.path().filename().string();
    const std::string status = e2e::procText(base + "/" + tid + "/status");
    const std::string sched = e2e::procText(base + "/" + tid + "/schedstat");
    if (status.empty() || sched.empty()) continue;
    ThreadCounters counters;
    counters.switches = field(status, "voluntary_ctxt_switches") + field(status, "nonvoluntary_ctxt_switches");
    counters.cpuNs = std::strtoull(sched.c_str(), nullptr, 10);
    const auto nameAt = status.find("Name:");
    if (nameAt != std::string::npos) {
      const auto end = status.find('\n', nameAt);
      counters.name = status.substr(nameAt + 5, end - nameAt - 5);
      counters.name.erase(0, counters.name.find_first_not_of(" \t"));
    }
    shot.threads[std::stoi(tid)] = counters;
  }
  return shot;
}

Activity between(const Snapshot& before, const Snapshot& after) {
  Activity activity;
  activity.seconds = std::chrono::duration<double>(after.at - before.at).count();
  for (const auto& [tid, now] : after.threads) {
    const auto was = before.threads.find(tid);
    const ThreadCounters zero;
    const ThreadCounters& then = was == before.threads.end() ? zero : was->second;
    const std::uint64_t switches = now.switches - std::min(now.switches, then.switches);
    activity.wakeups += switches;
    activity.cpuMs += static_cast<double>(now.cpuNs - std::min(now.cpuNs, then.cpuNs)) / 1e6;
    if (switches > 0) activity.wakeupsByThread[now.name + "/" + std::to_string(tid)] += switches;
  }
  for (const auto& [tid, then] : before.threads) {
    if (after.threads.count(tid) == 0) {
      ++activity.wakeups;
      activity.wakeupsByThread[then.name + "/" + std::to_string(tid) + " (ended)"] += 1;
    }
  }
  return activity;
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
    if (head.find('-') != std::string::npos && head.find(':') == std::string::npos) {
      std::istringstream words(line);
      std::string word;
      std::vector<std::string> parts;
      while (words >> word) parts.push_back(word);
      name = parts.size() > 5 ? std::filesystem::path(parts[5]).filename().string() : "[anonymous]";
      if (parts.size() > 5 && parts[5].front() == '[') name = parts[5];
    } else if (head == "Rss:") {
      sizes[name] += std::strtoull(line.c_str() + 4, nullptr, 10);
    }
  }
  std::vector<std::pair<std::string, std::uint64_t>> sorted(sizes.begin(), sizes.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (sorted.size() > count) sorted.resize(count);
  return sorted;
}

namespace {

void keepPeak(Memory& peak, const Memory& memory) {
  peak.rssKiB = std::max(peak.rssKiB, memory.rssKiB);
  peak.pssKiB = std::max(peak.pssKiB, memory.pssKiB);
  peak.ussKiB = std::max(peak.ussKiB, memory.ussKiB);
}

}  // namespace

MemorySampler::MemorySampler(int pid, std::chrono::milliseconds period)
    : pid_(pid), period_(period), thread_([this] { run(); }) {}

MemorySampler::~MemorySampler() { stop(); }

void MemorySampler::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Memory MemorySampler::peak() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

Memory MemorySampler::childrenPeak() {
  std::lock_guard<std::mutex> lock(mutex_);
  return childrenPeak_;
}

Memory MemorySampler::totalPeak() {
  std::lock_guard<std::mutex> lock(mutex_);
  return totalPeak_;
}

int MemorySampler::samples() {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_;
}

void MemorySampler::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    // Nothing while the process is still in its exec, or already gone.
    const auto memory = memoryOf(pid_);
    Memory children;
    if (memory) {
      for (const int child : e2e::childProcesses(pid_)) {
        const auto childMemory = memoryOf(child);
        if (!childMemory) continue;
        children.rssKiB += childMemory->rssKiB;
        children.pssKiB += childMemory->pssKiB;
        children.ussKiB += childMemory->ussKiB;
      }
    }
    lock.lock();
    if (memory) {
      keepPeak(peak_, *memory);
      keepPeak(childrenPeak_, children);
      keepPeak(totalPeak_, Memory{memory->rssKiB + children.rssKiB, memory->pssKiB + children.pssKiB,
                                  memory->ussKiB + children.ussKiB});
      ++samples_;
    }
    wake_.wait_for(lock, period_, [this] { return stopping_; });
  }
}

}  // namespace hv::bench
