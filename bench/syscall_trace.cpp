// The strace reader: see syscall_trace.h. A line is "PID SECONDS call(args)
// = result <duration>", or a call cut in two by another thread's line
// ("... <unfinished ...>" then "PID SECONDS <... call resumed> ...").
#include "syscall_trace.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace hv::bench {

namespace {

struct Call {
  int pid;
  double at;
  std::string name;
  std::string text;
  std::optional<double> duration;  // seconds; nothing while unfinished
  long long result = 0;
};

// The duration in "<0.000123>" at the end of a line.
std::optional<double> durationOf(const std::string& line) {
  const auto close = line.rfind('>');
  const auto open = line.rfind('<');
  if (close == std::string::npos || open == std::string::npos || close != line.size() - 1 || open > close) {
    return std::nullopt;
  }
  try {
    return std::stod(line.substr(open + 1, close - open - 1));
  } catch (...) {
    return std::nullopt;
  }
}

// The bytes of the first string argument, written by strace -xx as \xHH each.
std::string firstString(const std::string& text) {
  std::string bytes;
  const auto open = text.find('"');
  if (open == std::string::npos) return bytes;
  for (std::size_t i = open + 1; i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'x'; i += 4) {
    bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
  }
  return bytes;
}

long long resultOf(const std::string& line) {
  const auto equals = line.rfind(") = ");
  if (equals == std::string::npos) return 0;
  return std::strtoll(line.c_str() + equals + 4, nullptr, 10);
}

}  // namespace

TraceFigures readTrace(const std::filesystem::path& path, double waitMs) {
  std::ifstream in(path);
  std::vector<Call> calls;
  std::map<int, std::size_t> unfinished;  // pid -> index of its call waiting to be resumed
  std::string line;
  while (std::getline(in, line)) {
    char* end = nullptr;
    const long pid = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str()) continue;
    const double at = std::strtod(end, &end);
    std::string rest(end);
    rest.erase(0, rest.find_first_not_of(' '));
    if (rest.rfind("+++", 0) == 0 || rest.rfind("---", 0) == 0) continue;
    if (rest.rfind("<... ", 0) == 0) {
      const auto it = unfinished.find(static_cast<int>(pid));
      if (it != unfinished.end()) {
        calls[it->second].duration = durationOf(rest);
        calls[it->second].result = resultOf(rest);
        calls[it->second].text += rest.substr(rest.find("resumed>") + 8);
        unfinished.erase(it);
      }
      continue;
    }
    Call call{static_cast<int>(pid), at, rest.substr(0, rest.find('(')), rest, std::nullopt, 0};
    if (rest.find("<unfinished ...>") != std::string::npos) {
      unfinished[call.pid] = calls.size();
    } else {
      call.duration = durationOf(rest);
      call.result = resultOf(rest);
    }
    calls.push_back(call);
  }
  TraceFigures figures;
  if (calls.empty()) return figures;
  const int mainPid = calls.front().pid;
  std::size_t waitIndex = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.pid != mainPid || call.name == "execve") continue;
    if (!call.duration || *call.duration * 1000.0 >= waitMs) {
      waitIndex = i;
      break;
    }
  }
  figures.foundWait = waitIndex < calls.size();
  if (figures.foundWait) figures.firstWait = calls[waitIndex].text.substr(0, 120);
  // Calls are listed in the order they started.
  const double waitAt = figures.foundWait ? calls[waitIndex].at : calls.back().at + 1;
  // Which traced processes are the game's own threads: in the order the
  // calls started, a clone's result joins the game's threads where it was
  // made by one of them with CLONE_THREAD.
  std::set<int> gameThreads{mainPid};
  std::set<int> childProcesses;
  for (const Call& call : calls) {
    const bool cloning = call.name == "clone" || call.name == "clone3" || call.name == "fork" || call.name == "vfork";
    if (!cloning || call.result <= 0) continue;
    const int created = static_cast<int>(call.result);
    if (gameThreads.count(call.pid) != 0 && call.text.find("CLONE_THREAD") != std::string::npos) {
      gameThreads.insert(created);
    } else {
      if (gameThreads.count(call.pid) != 0 && call.at < waitAt) ++figures.children;
      childProcesses.insert(created);
    }
  }
  std::map<std::string, std::size_t> byName;
  for (const Call& call : calls) {
    if (call.at >= waitAt) continue;
    if (figures.foundWait && &call == &calls[waitIndex]) continue;
    if (gameThreads.count(call.pid) == 0) {
      ++figures.childCallsBeforeWait;
      continue;
    }
    ++figures.callsBeforeWait;
    ++byName[call.name];
  }
  for (const Call& call : calls) {
    if (gameThreads.count(call.pid) == 0 || call.name != "write" || call.text.rfind("write(1,", 0) != 0) continue;
    if (call.result <= 0) continue;
    figures.terminalWrites.push_back(firstString(call.text).substr(0, static_cast<std::size_t>(call.result)));
  }
  std::vector<std::pair<std::string, std::size_t>> sorted(byName.begin(), byName.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [name, count] : sorted) figures.callsByName.push_back(name + " " + std::to_string(count));
  return figures;
}

}  // namespace hv::bench
