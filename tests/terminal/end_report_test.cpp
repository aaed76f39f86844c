// The program's last line on standard error: the terminal platform names the
// signal that ended the game and the folders a missing title file was looked
// for in; every other end keeps the core's own message.
#include "terminal/end_report.h"

#include <gtest/gtest.h>

#include <csignal>

namespace hv {
namespace {

ProgramEnd bySignal(int signalNumber) {
  ProgramEnd end{128 + signalNumber, {}};
  end.signalNumber = signalNumber;
  return end;
}

ProgramEnd missingTitleFile() {
  ProgramEnd end{1, "HMX.TXT: File not found"};
  end.titleFileMissing = true;
  return end;
}

TEST(EndReport, NamesTheSignalAsKillDoes) {
  EXPECT_EQ(endReport(bySignal(SIGTERM), {}), "ended by signal TERM");
  EXPECT_EQ(endReport(bySignal(SIGSTKFLT), {}), "ended by signal STKFLT");
  EXPECT_EQ(endReport(bySignal(SIGHUP), {}), "terminal hung up");
  // The real-time signals have no names.
  EXPECT_EQ(endReport(bySignal(SIGRTMIN + 1), {}), "ended by signal " + std::to_string(SIGRTMIN + 1));
}

TEST(EndReport, ListsTheFoldersAMissingTitleFileWasLookedFor) {
  EXPECT_EQ(endReport(missingTitleFile(), {"/a"}), "HMX.TXT: File not found (looked in /a)");
  EXPECT_EQ(endReport(missingTitleFile(), {"/a", "/b"}), "HMX.TXT: File not found (looked in /a and /b)");
  EXPECT_EQ(endReport(missingTitleFile(), {"/a", "/b", "/c"}), "HMX.TXT: File not found (looked in /a, /b and /c)");
  EXPECT_EQ(endReport(missingTitleFile(), {}), "HMX.TXT: File not found");
}

TEST(EndReport, KeepsEveryOtherMessage) {
  EXPECT_EQ(endReport(ProgramEnd{130, "break"}, {"/a"}), "break");
  EXPECT_EQ(endReport(ProgramEnd{0, {}}, {"/a"}), "");
}

}  // namespace
}  // namespace hv
