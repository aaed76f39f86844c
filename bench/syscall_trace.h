// Reads a trace written by `strace -f -ttt -T -xx -s 65536 -o FILE`: how
// many system calls the program made before its first wait, and what each
// of its write() calls to the terminal wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hv::bench {

struct TraceFigures {
  bool foundWait = false;
  std::size_t callsBeforeWait = 0;          // of the game's own threads, from the exec to the first wait
  std::size_t childCallsBeforeWait = 0;     // of the processes it started (a sound player, say), apart
  std::size_t children = 0;                 // how many processes it started before the wait
  std::string firstWait;                    // that call, as traced
  std::vector<std::string> terminalWrites;  // what each write() of the game's threads to descriptor 1 wrote
  std::vector<std::string> callsByName;     // "name count", most frequent first
};

// A wait is the first call of the program's first thread that blocks for at
// least `waitMs`, or never returns. The program's threads are its first
// process and what it cloned with CLONE_THREAD; any other clone (a fork) is
// a child, whose calls, and those of its own threads and children, are
// counted apart.
TraceFigures readTrace(const std::filesystem::path& path, double waitMs = 100.0);

}  // namespace hv::bench
