// The pseudo-terminal harness: starts the binary on a pty with a clean
// environment, pumps its output into libvterm and waits by poll() on the pty
// and on a pidfd of the child, so no wait ever sleeps a fixed time.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "texts.h"

extern char** environ;

namespace hv::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until a deadline, never negative.
int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // The cast cuts toward zero, so one is added: with 0.4 ms left the count is 0 and the result 1,
  // and a poll still sleeps instead of spinning. Zero comes back only once the deadline is a full
  // millisecond past.
  return static_cast<int>(std::max<std::int64_t>(left.count() + 1, 0));
}

// A pollable descriptor that becomes readable when the child ends.
int openPidFd(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The name of an environment entry "NAME=value".
std::string_view variableName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The environment of the child: ours without the variables that would change
// the terminal's behaviour, with the terminal type and the locale, and then
// the extra entries, which replace any of the same name.
std::vector<std::string> childEnvironment(const std::string& term, const std::string& locale = "C.UTF-8",
                                          const std::vector<std::string>& extra = {}) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto name = variableName(text);
    if (name == "ESCDELAY" || name == "TERM" || name == "LINES" || name == "COLUMNS" || name == "LANG" ||
        name.starts_with("LC_") || name == "TMUX" || name == "TERMINFO") {
      continue;
    }
    result.emplace_back(text);
  }
  result.push_back("TERM=" + term);
  result.push_back("LANG=" + locale);
  result.push_back("LC_ALL=" + locale);
  for (const std::string& entry : extra) {
    // Erasing before adding keeps one entry per name, so the program can't pick up the older
    // value. With the extra entry "TERM=dumb", the "TERM=" line added above goes. Of two extras
    // with the same name, the later one stays.
    std::erase_if(result, [&](const std::string& have) { return variableName(have) == variableName(entry); });
    result.push_back(entry);
  }
  return result;
}

// What the child runs: the game binary (or another program) with its
// arguments, under the prefix command if there is one.
std::vector<std::string> childCommand(const SessionOptions& options) {
  std::vector<std::string> command = options.commandPrefix;
  command.push_back(options.program.empty() ? std::string(HIDDENVERSE_BINARY) : options.program);
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  return command;
}

// Replaces the child process with the command (looked up on the PATH); never
// returns. Just before the exec it writes the time to `stampFd`, if valid.
[[noreturn]] void execCommand(const std::filesystem::path& workDir, const std::vector<std::string>& env,
                              const std::vector<std::string>& command, int stampFd = -1) {
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be written twice. The status tells the step that failed: 126 for the directory, 127 for
  // the exec.
  if (chdir(workDir.c_str()) != 0) _exit(126);
  std::vector<char*> envp;
  // The array borrows the strings' storage, so `env` and `command` must stay untouched until the
  // exec. Both arrays need the closing null pointer.
  for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // An ignored signal stays ignored across an exec, so a test runner that ignores SIGPIPE would
  // otherwise pass that on to the program.
  signal(SIGPIPE, SIG_DFL);
  if (stampFd >= 0) {
    // The raw tick count is enough for the parent to rebuild the time point, because the steady
    // clock is common to both processes.
    const std::int64_t now = Clock::now().time_since_epoch().count();
    [[maybe_unused]] const ssize_t put = write(stampFd, &now, sizeof now);
  }
  // The search uses the PATH of this process, not one given in `env`. A name with a slash is taken
  // as a path, relative to the working directory just entered.
  execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Decodes a wait status and the child's use of the processor.
ExitStatus decodeStatus(int status, const rusage& usage) {
  ExitStatus result;
  result.cpuTime = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// Waits for a child by its pidfd until the deadline.
std::optional<ExitStatus> reap(int pid, int pidFd, Clock::time_point deadline) {
  // Asks for the status without blocking, then sleeps on the pidfd and asks again. The deadline is
  // tested after wait4, so a child that ends during the last sleep is still collected. poll
  // ignores a negative pidFd and just sleeps out the time.
  for (;;) {
    int status = 0;
    rusage usage{};
    const int done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) return decodeStatus(status, usage);
    if (done < 0 && errno != EINTR) return std::nullopt;
    const int timeout = millisecondsUntil(deadline);
    if (timeout == 0) return std::nullopt;
    pollfd fd{pidFd, POLLIN, 0};
    poll(&fd, 1, timeout);
  }
}

// The text of a row (1-based) of an emulated screen, as UTF-8, blanks included.
std::string rowOf(VTermScreen* screen, int row, int columns) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
    if (cell.chars[0] == 0) {
      // The second half of a wide glyph has no characters of its own.
      if (column > 0) {
        VTermScreenCell before{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &before);
        if (before.width == 2) continue;
      }
      text += ' ';
      continue;
    }
    // A cell can hold a base character followed by combining marks. A zero ends the list only when
    // the array isn't full, so both conditions are needed.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      appendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  return text;
}

}  // namespace

// Sets up the terminal, forks, waits until the child has reached its exec or ended, and only then
// builds the emulator. Output written meanwhile waits in the pty until the first pump. Whatever
// the child needs must be prepared before the fork.
PtySession::PtySession(const SessionOptions& options) : rows_(options.rows), columns_(options.columns) {
  // Standard error goes to a file and not to the pty, so messages never mix with the screen;
  // standardError() reads it back.
  stderrPath_ = options.workDir / ".stderr";
  const int errFd = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (errFd < 0) throw std::runtime_error("cannot create the standard error file");

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    close(errFd);
    throw std::runtime_error("openpty failed");
  }
  // Taken before the fork, while no program has touched the terminal, so that the modes found
  // later can be compared with them.
  tcgetattr(master_, &initialModes_);
  int inputSlave = slave;
  // Without a separate input both descriptors are the same number. Closing code compares the two
  // for that reason, or it would close one descriptor twice.
  inputMaster_ = master_;
  if (options.separateInput) {
    if (openpty(&inputMaster_, &inputSlave, nullptr, nullptr, &size) != 0) {
      close(errFd);
      throw std::runtime_error("openpty failed");
    }
  }
  tcgetattr(inputMaster_, &initialInputModes_);
  const auto env = childEnvironment(options.term, options.locale, options.environment);
  const auto command = childCommand(options);
  // The child tells the moment it calls exec through a pipe that the exec closes.
  int stamp[2] = {-1, -1};
  // Close-on-exec is what makes the pipe a signal: a successful exec closes the child's writing
  // end without any help from the program.
  if (pipe2(stamp, O_CLOEXEC) != 0) {
    close(errFd);
    close(slave);
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid must come
    // before TIOCSCTTY.
    setsid();
    if (options.controllingTerminal) ioctl(slave, TIOCSCTTY, 0);
    dup2(inputSlave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    const int stampFd = stamp[1];
    // The pty descriptors aren't close-on-exec. A program holding a copy of the master would keep
    // the terminal alive after hangUp() closes this side. The stamp's writing end is spared
    // because execCommand still needs it.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != stampFd) close(fd);
    }
    if (options.closeStandardError) close(STDERR_FILENO);
    // Limits come last so that they can't hinder the setup above. The value becomes both the soft
    // and the hard limit, and it survives the exec. Status 125 marks a limit that couldn't be set.
    for (const auto& [resource, value] : options.limits) {
      const rlimit limit{value, value};
      if (setrlimit(static_cast<__rlimit_resource_t>(resource), &limit) != 0) _exit(125);
    }
    execCommand(options.workDir, env, command, stampFd);
  }
  // The parent must drop its copies of the program's side. While one stays open, reading the
  // master never reports the end, so pump() would not set outputEnded_ and waitForExit() would run
  // into its timeout.
  close(slave);
  if (inputSlave != slave) close(inputSlave);
  close(errFd);
  // With this writing end open in the parent, the reads below would never see the end of the pipe.
  close(stamp[1]);
  if (pid_ < 0) {
    close(stamp[0]);
    throw std::runtime_error("fork failed");
  }
  std::int64_t stampTicks = 0;
  ssize_t got = 0;
  do {
    got = read(stamp[0], &stampTicks, sizeof stampTicks);
  } while (got < 0 && errno == EINTR);
  // A child that ends before the stamp, for instance because the directory is missing, closes the
  // pipe unwritten: the read gives 0 and the present time stands in.
  execTime_ = got == sizeof stampTicks ? Clock::time_point(Clock::duration(stampTicks)) : Clock::now();
  // The pipe ends when the exec is done: from then on the child is the program, not a copy of this one.
  char rest = 0;
  while (read(stamp[0], &rest, 1) < 0 && errno == EINTR) {
  }
  close(stamp[0]);
  // pump() reads until EAGAIN and onOutput() waits for room on EAGAIN, so both need descriptors
  // that don't block. The flag belongs to the master's side; the program's own descriptors are not
  // changed.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (inputMaster_ != master_) fcntl(inputMaster_, F_SETFL, fcntl(inputMaster_, F_GETFL) | O_NONBLOCK);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtySession::onOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  // The library keeps a pointer to this table, so it is a member and not a local. It is installed
  // before the reset, so that the properties the reset sets already reach onTermProp().
  callbacks_.settermprop = &PtySession::onTermProp;
  callbacks_.bell = &PtySession::onBell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // Once the status has been collected the process number may belong to another process, so only
  // an uncollected child is killed. The waitpid keeps it from staying behind as a zombie.
  if (!exitStatus_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (inputMaster_ >= 0 && inputMaster_ != master_) close(inputMaster_);
  if (master_ >= 0) close(master_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void PtySession::onOutput(const char* bytes, size_t length, void* user) {
  // The emulator's answers and key presses go to the program as typed input.
  auto* self = static_cast<PtySession*>(user);
  // A write may take only part of the bytes, so the loop goes on with the rest. A full input is
  // waited for in steps of a second; any other error drops what is left. After hangUp() the
  // descriptor is -1 and input is discarded.
  while (length > 0 && self->inputMaster_ >= 0) {
    const ssize_t written = write(self->inputMaster_, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd fd{self->inputMaster_, POLLOUT, 0};
        poll(&fd, 1, 1000);
        continue;
      }
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

int PtySession::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtySession*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean != 0;
  // This flag is never cleared here: it tells whether a title was set at any time, not whether one
  // is set now.
  if (prop == VTERM_PROP_TITLE || prop == VTERM_PROP_ICONNAME) self->titleSet_ = true;
  return 1;
}

int PtySession::onBell(void* user) {
  ++static_cast<PtySession*>(user)->bells_;
  return 1;
}

// Returns false only when the output has ended. True also covers a timeout or an interrupted poll,
// so callers must check their own condition and deadline rather than take true as news.
bool PtySession::pump(int timeoutMs) {
  if (outputEnded_) return false;
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, timeoutMs);
  if (ready <= 0) return true;
  char buffer[4096];
  // Reading goes on until EAGAIN, so one call takes in everything that is ready and callers test
  // the screen after the whole burst.
  for (;;) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      lastOutputTime_ = Clock::now();
      outputBytes_ += static_cast<std::uint64_t>(got);
      vterm_input_write(vterm_, buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    // EIO (or end of file): every holder of the pty's other side has closed it.
    outputEnded_ = true;
    return false;
  }
}

bool PtySession::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    const int left = millisecondsUntil(deadline);
    // The pump that finds the end may have fed the last bytes to the emulator first, so the
    // condition gets one more look before the wait fails.
    if (left == 0 || !pump(left)) return condition();
  }
}

// Each round lasts until output arrives or `quiet` has passed. The deadline is checked only after
// output, so a round may outlast it: with quiet 200 ms and timeout 1000 ms, output at 900 ms
// starts a round that can still succeed at 1100 ms.
bool PtySession::waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto before = outputBytes_;
    const auto quietEnd = Clock::now() + quiet;
    while (outputBytes_ == before && Clock::now() < quietEnd) {
      if (!pump(millisecondsUntil(quietEnd))) return false;
    }
    if (outputBytes_ == before) return true;
    if (Clock::now() >= deadline) return false;
  }
}

bool PtySession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return screenText().find(text) != std::string::npos; }, timeout);
}

// For conditions the screen doesn't show, such as the state of a process. waitUntil() would sleep
// until output comes; this one looks again about every 10 ms, and sleeps by itself once the output
// has ended and pump() returns at once.
bool PtySession::waitForProgram(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return condition();
    if (!pump(10)) std::this_thread::sleep_for(10ms);
  }
}

bool PtySession::waitForTextAt(int row, int column, std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil(
      [&] {
        // Columns count cells; the texts the tests look for are ASCII, one byte a cell.
        const std::string line = rowText(row);
        // The size test keeps compare() from throwing when the start lies past the end of the row.
        // Column 13 is offset 12.
        return line.size() >= static_cast<size_t>(column - 1) &&
               line.compare(static_cast<size_t>(column - 1), text.size(), text) == 0;
      },
      timeout);
}

bool PtySession::waitForCursor(int row, int column, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return cursorVisible_ && cursor() == std::make_pair(row, column); }, timeout);
}

std::string PtySession::rowText(int row) const { return rowOf(screen_, row, columns_); }

// The line end after each row means that waitForText() can't match a text that runs from one row
// into the next.
std::string PtySession::screenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    text += rowText(row);
    text += '\n';
  }
  return text;
}

VTermScreenCell PtySession::cell(int row, int column) const {
  VTermScreenCell result{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &result);
  return result;
}

std::pair<int, int> PtySession::size() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  return {rows, columns};
}

std::optional<std::chrono::microseconds> PtySession::cpuTimeSoFar() const {
  if (exitStatus_) return std::nullopt;
  return cpuTimeOf(pid_);
}

std::vector<ThreadInfo> PtySession::threads() const {
  if (exitStatus_) return {};
  return threadsOf(pid_);
}

// A process that ends between the open and the read makes the read fail
// (ESRCH), so this reads with plain calls: a stream's buffer would throw there.
std::string procText(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char chunk[4096];
  // Files under /proc don't tell their size in advance, so reading goes on to the end. On an error
  // the part already read is dropped: callers get the whole text or nothing.
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      text.clear();
      break;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

namespace {

// The fields of /proc/PID/stat after the command name (which may hold
// blanks), from field 3, the state, on; empty once the process is gone.
std::vector<std::string> statFields(int pid) {
  const std::string text = procText("/proc/" + std::to_string(pid) + "/stat");
  // The name may itself hold a parenthesis, so the last one counts: in "42 (a) b) S 1" the fields
  // start at "S". Adding 2 skips the parenthesis and the blank.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> result;
  for (std::string field; fields >> field;) result.push_back(field);
  return result;
}

}  // namespace

std::optional<std::chrono::microseconds> cpuTimeOf(int pid) {
  const std::vector<std::string> fields = statFields(pid);
  // utime and stime are fields 14 and 15.
  if (fields.size() < 13) return std::nullopt;
  // The list starts at field 3, so field 14 is at index 11 and field 15 at index 12. Multiplying
  // before dividing keeps fractions of a second: 7 ticks at 100 a second are 70,000 microseconds.
  const long long ticks = std::stoll(fields[11]) + std::stoll(fields[12]);
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  return std::chrono::microseconds(ticks * 1'000'000 / ticksPerSecond);
}

std::vector<ThreadInfo> threadsOf(int pid) {
  std::vector<ThreadInfo> result;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  // With the error argument, a process that is already gone gives an empty range instead of an
  // exception. Each directory is named after its thread's number.
  for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
    ThreadInfo thread{std::stoi(entry.path().filename().string()), {}, 0};
    std::istringstream(procText(entry.path() / "comm")) >> thread.name;
    std::istringstream status(procText(entry.path() / "status"));
    for (std::string line; std::getline(status, line);) {
      // The label is 24 characters long, and stol skips the blank space after it. Matching at the
      // start of the line leaves out the "nonvoluntary" count.
      if (line.starts_with("voluntary_ctxt_switches:")) thread.switches = std::stol(line.substr(24));
    }
    result.push_back(thread);
  }
  return result;
}

bool processRuns(int pid) {
  const std::vector<std::string> fields = statFields(pid);
  // A zombie keeps its entry in /proc until its parent collects it, so finding the entry isn't
  // enough; the state must be neither Z nor X.
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

bool waitsInPoll(int pid) {
  std::istringstream in(procText("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  // The file begins with the number of the system call the main thread is blocked in. For a
  // running thread it holds a word instead, the extraction fails and the answer is false. Some
  // architectures lack the older calls, hence the conditions below.
  if (!(in >> number)) return false;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
#ifdef SYS_pselect6
  if (number == SYS_pselect6) return true;
#endif
  return number == SYS_ppoll;
}

std::vector<int> childProcesses(int pid) {
  std::vector<int> result;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  // Each thread lists the children it forked.
  for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
    std::istringstream list(procText(entry.path() / "children"));
    for (int child = 0; list >> child;) {
      if (processRuns(child)) result.push_back(child);
    }
  }
  return result;
}

std::string memoryMap(int pid) { return procText("/proc/" + std::to_string(pid) + "/maps"); }

std::uint64_t PtySession::bytesRead() const {
  std::istringstream io(procText("/proc/" + std::to_string(pid_) + "/io"));
  for (std::string name; io >> name;) {
    std::uint64_t value = 0;
    io >> value;
    // The file is a list of names and values, and rchar counts what read calls returned from any
    // source, not just the terminal. An unreadable file gives 0.
    if (name == "rchar:") return value;
  }
  return 0;
}

void PtySession::signalThread(int tid, int signalNumber) {
  // tgkill takes the process as well as the thread, so a thread number reused in another process
  // isn't hit.
  if (!exitStatus_) syscall(SYS_tgkill, pid_, tid, signalNumber);
}

std::pair<int, int> PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return {pos.row + 1, pos.col + 1};
}

void PtySession::send(std::string_view bytes) { onOutput(bytes.data(), bytes.size(), this); }

// Unlike send(), this keeps taking in the program's output while the input is full. Otherwise a
// program blocked on writing would never read, and both sides would wait. It gives up when the
// output ends or the write fails for good.
void PtySession::paste(std::string_view bytes) {
  while (!bytes.empty() && inputMaster_ >= 0) {
    const ssize_t written = write(inputMaster_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    // The input is full: the program reads it once its own output has room.
    if (!pump(10)) return;
  }
}

void PtySession::scribble(std::string_view bytes) {
  pump(0);  // what the game wrote before comes first
  // The bytes go to the emulator alone: the program doesn't learn of them, and outputBytes_ and
  // lastOutputTime_ stay as they were.
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

// The emulator encodes the key according to the modes the program has set, then hands the bytes to
// onOutput(), which types them.
void PtySession::sendKey(VTermKey key, VTermModifier modifiers) { vterm_keyboard_key(vterm_, key, modifiers); }

void PtySession::sendFunctionKey(int number, VTermModifier modifiers) {
  vterm_keyboard_key(vterm_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)), modifiers);
}

void PtySession::signal(int signalNumber) {
  if (!exitStatus_) kill(pid_, signalNumber);
}

void PtySession::hangUp() {
  if (inputMaster_ != master_) close(inputMaster_);
  close(master_);
  // The -1 keeps the destructor from closing the descriptors again. Marking the output as ended
  // lets waitForExit() go straight to collecting the child, and makes pump() return before it
  // polls.
  master_ = -1;
  inputMaster_ = -1;
  outputEnded_ = true;
}

void PtySession::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size before the program hears of it, so what the program draws in answer
  // to SIGWINCH meets a screen of the new size. Only the output pty is resized.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the program, the pty's foreground process group.
  ioctl(master_, TIOCSWINSZ, &size);
}

std::optional<ExitStatus> PtySession::waitForExit(std::chrono::milliseconds timeout) {
  if (exitStatus_) return exitStatus_;
  // One deadline covers both draining the output and collecting the child. On a timeout
  // exitStatus_ stays empty, so the call can be repeated.
  const auto deadline = Clock::now() + timeout;
  // All output first: it ends when the program (the pty's only other holder) has gone.
  while (!outputEnded_) {
    const int left = millisecondsUntil(deadline);
    if (left == 0) return std::nullopt;
    pump(left);
  }
  const int pidFd = openPidFd(pid_);
  exitStatus_ = reap(pid_, pidFd, deadline);
  if (pidFd >= 0) close(pidFd);
  return exitStatus_;
}

termios PtySession::terminalModes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

termios PtySession::inputModes() const {
  termios modes{};
  tcgetattr(inputMaster_, &modes);
  return modes;
}

std::string PtySession::standardError() const {
  std::ifstream in(stderrPath_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The whole of a file.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PlainRun runWithoutTerminal(const std::filesystem::path& workDir, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout, const std::filesystem::path& output) {
  const auto errPath = workDir / ".stderr";
  const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::filesystem::path outPath = output.empty() ? workDir / ".stdout" : output;
  const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const auto env = childEnvironment("xterm-256color");
  SessionOptions options{workDir};
  options.arguments = arguments;
  const auto command = childCommand(options);
  const int pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so the program can't reach the test runner's
    // through /dev/tty.
    setsid();
    dup2(inFd, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    execCommand(workDir, env, command);
  }
  close(errFd);
  close(inFd);
  close(outFd);
  const int pidFd = openPidFd(pid);
  auto status = reap(pid, pidFd, Clock::now() + timeout);
  if (pidFd >= 0) close(pidFd);
  // A run that outlasts the timeout is killed and collected here, and a default ExitStatus is
  // reported in place of the signal that ended it.
  if (!status) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    status = ExitStatus{};
  }
  // Both files are read after the child has been collected. An output path chosen by the caller
  // isn't read back, and the text is then empty.
  return {*status, output.empty() ? fileText(outPath) : std::string(), fileText(errPath)};
}

// No output callback is set, so the emulator's answers to queries in the replayed bytes reach no
// program.
ReplayScreen::ReplayScreen(int rows, int columns) : vterm_(vterm_new(rows, columns)), columns_(columns) {
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

ReplayScreen::~ReplayScreen() { vterm_free(vterm_); }

void ReplayScreen::feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

std::string ReplayScreen::rowText(int row) const { return rowOf(screen_, row, columns_); }

}  // namespace hv::e2e
