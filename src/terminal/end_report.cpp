// The wording of the program's end: signals by the names kill(1) gives them,
// and folders as a list for a reader.
#include "terminal/end_report.h"

#include <csignal>

namespace hv {
namespace {

// The report of a signal that ended the program (a table of our own:
// glibc's sigabbrev_np is not everywhere).
std::string signalReport(int signalNumber) {
  if (signalNumber == SIGHUP) return "terminal hung up";
  constexpr struct {
    int number;
    const char* name;
  } kNames[] = {
      {SIGINT, "INT"},       {SIGQUIT, "QUIT"}, {SIGTERM, "TERM"},     {SIGUSR1, "USR1"},
      {SIGUSR2, "USR2"},     {SIGALRM, "ALRM"}, {SIGPIPE, "PIPE"},     {SIGXCPU, "XCPU"},
      {SIGXFSZ, "XFSZ"},     {SIGPROF, "PROF"}, {SIGVTALRM, "VTALRM"},
#ifdef SIGIO
      {SIGIO, "IO"},
#endif
#ifdef SIGPWR
      {SIGPWR, "PWR"},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, "STKFLT"},
#endif
  };
  for (const auto& entry : kNames) {
    if (entry.number == signalNumber) return std::string("ended by signal ") + entry.name;
  }
  // The real-time signals have no name of their own.
  return "ended by signal " + std::to_string(signalNumber);
}

// The folders, as a list for a reader: "a", "a and b", "a, b and c".
std::string listOfFolders(const std::vector<std::filesystem::path>& folders) {
  std::string list;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) list += i + 1 == folders.size() ? " and " : ", ";
    list += folders[i].string();
  }
  return list;
}

}  // namespace

std::string endReport(const ProgramEnd& end, const std::vector<std::filesystem::path>& foldersLookedIn) {
  if (end.signalNumber != 0) return signalReport(end.signalNumber);
  if (end.titleFileMissing && !foldersLookedIn.empty()) {
    return end.message + " (looked in " + listOfFolders(foldersLookedIn) + ")";
  }
  return end.message;
}

}  // namespace hv
