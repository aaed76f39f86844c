// The end-to-end harness: runs the real hiddenverse binary (or another
// program) on a pseudo-terminal of a chosen type and size, feeds everything
// it writes to libvterm (a real terminal emulator) and lets a test read the
// emulated screen, type keys, wait for text and collect the exit status,
// standard error and the terminal modes the program left behind. The
// benchmarks drive the game through the same harness.
#pragma once

#include <sys/resource.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace hv::e2e {

using namespace std::chrono_literals;

// Generous: the machine may be busy running other tests.
inline constexpr std::chrono::milliseconds kLongWait = 20s;

// A private working folder (tests/support/temp_dir.h).
using test::TempDir;

// How the program ended.
struct ExitStatus {
  bool exited = false;                  // false: killed by a signal
  int code = -1;                        // exit status, when exited
  int signal = 0;                       // the signal, when killed
  std::chrono::microseconds cpuTime{};  // user and system time of the whole run
};

struct SessionOptions {
  std::filesystem::path workDir;
  std::string term = "xterm-256color";
  int rows = 25;
  int columns = 80;
  // Whether the pty becomes the program's controlling terminal (so closing it sends SIGHUP).
  bool controllingTerminal = true;
  // A command the binary runs under, such as setpriv dropping privileges; empty: none.
  std::vector<std::string> commandPrefix = {};
  // The locale (LANG and LC_ALL).
  std::string locale = "C.UTF-8";
  // Further variables of the environment ("NAME=value").
  std::vector<std::string> environment = {};
  // The program to run in place of the game (looked up on the PATH), and its arguments.
  std::string program = {};
  std::vector<std::string> arguments = {};
  // Resource limits set for the program (RLIMIT_NOFILE and the like, with their soft and hard value).
  std::vector<std::pair<int, rlim_t>> limits = {};
  // Whether standard input is a pseudo-terminal of its own, apart from the output's.
  bool separateInput = false;
  // Whether the program starts with standard error closed (2>&-).
  bool closeStandardError = false;
};

// One thread of the program: its id and its name.
struct ThreadInfo {
  int tid;
  std::string name;
  long switches;  // voluntary context switches: how often it went to sleep
};

class PtySession {
 public:
  explicit PtySession(const SessionOptions& options);
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession();

  // Waits until `text` shows anywhere on the screen; false at the time-out.
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kLongWait);
  // Waits until row `row` (1-based) holds `text` starting at column `column` (1-based).
  bool waitForTextAt(int row, int column, std::string_view text, std::chrono::milliseconds timeout = kLongWait);
  // Waits until a condition on the emulated terminal holds; false at the time-out.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kLongWait);
  // Waits until the cursor is shown at (row, column), 1-based.
  bool waitForCursor(int row, int column, std::chrono::milliseconds timeout = kLongWait);
  // Waits until a condition on the running program (its threads, its reads)
  // holds, looking every 10 ms while reading its output; false at the time-out.
  bool waitForProgram(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kLongWait);
  // The text of a row (1-based), as UTF-8, blanks included, all columns.
  std::string rowText(int row) const;
  // The whole screen, rows joined by line feeds.
  std::string screenText() const;
  // The cursor position, 1-based (row, column).
  std::pair<int, int> cursor() const;
  bool cursorVisible() const { return cursorVisible_; }
  // Whether the cursor blinks (the "very visible" cursor of insert mode on xterm).
  bool cursorBlinks() const { return cursorBlink_; }
  bool altScreen() const { return altScreen_; }
  // One cell of the screen, (row, column) 1-based: its characters and attributes.
  VTermScreenCell cell(int row, int column) const;
  // The size of the emulated screen (rows, columns).
  std::pair<int, int> size() const;
  // How often the program rang the bell.
  int bells() const { return bells_; }
  // Whether the program set the window or icon title.
  bool titleSet() const { return titleSet_; }
  // The processor time the program has used so far (clock-tick resolution); nothing once it is reaped.
  std::optional<std::chrono::microseconds> cpuTimeSoFar() const;
  // The program's threads as they are now; empty once it is reaped.
  std::vector<ThreadInfo> threads() const;
  // The bytes the program has read so far (all descriptors), or 0.
  std::uint64_t bytesRead() const;
  // Sends a signal to one thread of the program.
  void signalThread(int tid, int signalNumber);
  // The process started on the terminal (the command prefix, where there is one).
  int pid() const { return pid_; }
  // The moment just before the child called exec.
  std::chrono::steady_clock::time_point execTime() const { return execTime_; }
  // When the last output was read, and how many bytes of output have been read in all.
  std::chrono::steady_clock::time_point lastOutputTime() const { return lastOutputTime_; }
  std::uint64_t outputBytes() const { return outputBytes_; }
  // Reads output until none has come for `quiet`; false when output was
  // still coming at the time-out or the program has gone.
  bool waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout = kLongWait);

  // Types bytes as the keyboard would.
  void send(std::string_view bytes);
  // Types many bytes at once, as a paste does, reading the program's output
  // meanwhile, so that neither side waits on the other whatever either writes.
  void paste(std::string_view bytes);
  // Writes bytes on the emulated screen as another program sharing the
  // terminal would, behind the game's back.
  void scribble(std::string_view bytes);
  // Presses a key through the emulator, so the bytes are those of the emulated terminal.
  void sendKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void sendFunctionKey(int number, VTermModifier modifiers = VTERM_MOD_NONE);
  // Sends a signal to the program.
  void signal(int signalNumber);
  // Closes the terminal under the program, as a closed window or a dropped connection does.
  void hangUp();
  // Changes the size of the terminal, as a user dragging the window would.
  void resize(int rows, int columns);

  // Reads output until the program has ended; nothing at the time-out.
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout = kLongWait);
  // The terminal modes as the program left them (read from the pty itself).
  termios terminalModes() const;
  // The terminal modes before the program started.
  const termios& initialModes() const { return initialModes_; }
  // The same for the input terminal (the output's own unless separateInput).
  termios inputModes() const;
  const termios& initialInputModes() const { return initialInputModes_; }
  // Everything the program wrote to standard error.
  std::string standardError() const;

 private:
  // Reads what the program has written, waiting up to `timeoutMs`; false at end of output.
  bool pump(int timeoutMs);
  static void onOutput(const char* bytes, size_t length, void* user);
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static int onBell(void* user);

  int master_ = -1;
  int inputMaster_ = -1;  // where keys are typed: master_ unless separateInput
  int pid_ = -1;
  std::chrono::steady_clock::time_point execTime_{};
  std::chrono::steady_clock::time_point lastOutputTime_{};
  std::uint64_t outputBytes_ = 0;
  bool outputEnded_ = false;
  std::optional<ExitStatus> exitStatus_;
  std::filesystem::path stderrPath_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  bool cursorBlink_ = false;
  bool altScreen_ = false;
  bool titleSet_ = false;
  int bells_ = 0;
  termios initialModes_{};
  termios initialInputModes_{};
};

// The terminal emulator alone, with no program: fed by hand, as when a
// program's traced writes are played again one at a time.
class ReplayScreen {
 public:
  ReplayScreen(int rows, int columns);
  ~ReplayScreen();
  ReplayScreen(const ReplayScreen&) = delete;
  ReplayScreen& operator=(const ReplayScreen&) = delete;

  void feed(std::string_view bytes);
  // The text of a row (1-based), as PtySession::rowText gives it.
  std::string rowText(int row) const;

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
  int columns_;
};

// What /proc tells of any process, such as the game's sound player.
// The text of a file under /proc; empty if it cannot be read, as once its process is gone.
std::string procText(const std::filesystem::path& path);
// Its threads as they are now; empty once it is gone.
std::vector<ThreadInfo> threadsOf(int pid);
// The running processes (zombies left out) whose parent is `pid`.
std::vector<int> childProcesses(int pid);
// Whether the process runs: it exists and is not a zombie.
bool processRuns(int pid);
// Whether its main thread is blocked in poll(), ppoll() or pselect() now:
// the game's waits, and the sound player's loop, which it enters only once
// its device has opened and it has told the game so.
bool waitsInPoll(int pid);
// Its memory map (/proc/PID/maps) as text; empty once it is gone.
std::string memoryMap(int pid);
// The processor time it has used so far (clock-tick resolution); nothing once it is gone.
std::optional<std::chrono::microseconds> cpuTimeOf(int pid);

// How a run without a terminal ended, and what it wrote.
struct PlainRun {
  ExitStatus status;
  std::string standardOutput;
  std::string standardError;
};

// Runs the binary with the arguments, standard input from /dev/null and
// standard output and error to files, without any terminal; standard output
// goes to `output` instead where it is given (such as /dev/full), and is then
// not read back.
PlainRun runWithoutTerminal(const std::filesystem::path& workDir, const std::vector<std::string>& arguments = {},
                            std::chrono::milliseconds timeout = kLongWait, const std::filesystem::path& output = {});

}  // namespace hv::e2e
