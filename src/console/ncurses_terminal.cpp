// The ncursesw back end of the terminal. It owns the curses session, copies
// the changed cells of the screen model into stdscr as code page 437 glyphs
// (never a byte the terminal could read as a control sequence), decodes the
// keys get_wch gives into Key values, and blocks in poll() on standard input
// and the signal self-pipe until a key, a signal or the deadline.
#include "console/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include <ncursesw/curses.h>

#include "console/cp437.h"
#include "console/signals.h"

// ncurses' own output function, which adds a byte to the session's output
// buffer (putp goes through stdio instead). The library exports it though
// its headers do not declare it; where a build lacks it, the cursor is
// hidden with curs_set, in a write of its own.
extern "C" int _nc_outch_sp(SCREEN* screen, int byte) __attribute__((weak));
// Declared in term.h, whose capability macros take common names (lines, bell).
extern "C" int tputs_sp(SCREEN* screen, const char* sequence, int lines, NCURSES_SP_OUTC output);

namespace hv {

namespace {

// Key codes of our own for Ctrl-Left, Ctrl-Right and Ctrl-End where the
// terminfo entry does not name them (tmux and screen entries); they lie well
// above the codes ncurses hands out for extended capabilities.
constexpr int kPrivateCtrlLeft = KEY_MAX + 0x400;
constexpr int kPrivateCtrlRight = KEY_MAX + 0x401;
constexpr int kPrivateCtrlEnd = KEY_MAX + 0x402;
constexpr int kPrivateF1 = KEY_MAX + 0x403;

// How many times in a row standard input may poll readable and yet give no
// key before the terminal counts as gone (a read that returns end of file).
constexpr int kEmptyReadsForHangUp = 3;

// The key of a fixed curses key code, or nothing for codes the game ignores.
constexpr std::optional<Key> decodeCursesKey(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(63)) {
    const int number = code - KEY_F0;
    // ncurses reports Shift, Ctrl, Alt and Ctrl-Shift F1 as F13, F25, F37, F49 and F61.
    if ((number - 1) % 12 == 0) return Key::of(KeyCode::F1);
    return Key{KeyCode::OtherFunction, static_cast<std::uint8_t>(number)};
  }
  switch (code) {
    case KEY_LEFT: return Key::of(KeyCode::Left);
    case KEY_RIGHT: return Key::of(KeyCode::Right);
    case KEY_UP: return Key::of(KeyCode::Up);
    case KEY_DOWN: return Key::of(KeyCode::Down);
    // PuTTY and the Linux console send Home and End as the Find and Select keys.
    case KEY_HOME: case KEY_FIND: return Key::of(KeyCode::Home);
    case KEY_END: case KEY_SELECT: return Key::of(KeyCode::End);
    case KEY_IC: return Key::of(KeyCode::Insert);
    case KEY_DC: return Key::of(KeyCode::Delete);
    case KEY_PPAGE: return Key::of(KeyCode::PageUp);
    case KEY_NPAGE: return Key::of(KeyCode::PageDown);
    case KEY_BACKSPACE: return Key::of(KeyCode::Backspace);
    case KEY_ENTER: return Key::of(KeyCode::Enter);
    default: return std::nullopt;
  }
}

// The key of a typed character.
std::optional<Key> decodeCharacter(wint_t c) {
  switch (c) {
    case 13: case 10: return Key::of(KeyCode::Enter);
    case 9: return Key::of(KeyCode::Tab);
    case 27: return Key::of(KeyCode::Escape);
    case 8: case 127: return Key::of(KeyCode::Backspace);
    case 3: return Key::of(KeyCode::Break);
    default: break;
  }
  if (c < 32) return Key{KeyCode::Control, static_cast<std::uint8_t>(c)};
  if (c < 127) return Key::character(static_cast<std::uint8_t>(c));
  if (const auto byte = cp437FromUnicode(static_cast<char32_t>(c))) return Key::character(*byte);
  // A character code page 437 cannot hold: a control key the line editor refuses with the bell.
  return Key{KeyCode::Control, 0};
}

// The key code the terminal's own entry gives a capability such as "kLFT5", or 0.
int terminfoKeyCode(const char* capability) {
  const char* sequence = tigetstr(capability);
  if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return 0;
  const int code = key_defined(sequence);
  return code > 0 ? code : 0;
}

// The code of a Ctrl key: the entry's own, and the common xterm sequence bound
// to it (or to our private code) where nothing decodes that sequence yet.
int bindCtrlKey(const char* capability, const char* xtermSequence, int privateCode) {
  int code = terminfoKeyCode(capability);
  const int existing = key_defined(xtermSequence);
  if (existing == 0) {
    if (code == 0) code = privateCode;
    define_key(xtermSequence, code);
  } else if (existing > 0 && code == 0) {
    code = existing;
  }
  return code;
}

// Binds the xterm sequences of F1 with Shift, Alt or Ctrl ("\033[1;2P" to
// "\033[1;8P") where the terminfo entry has no shifted function keys
// (screen), so they never split into an Escape and stray characters.
void bindModifiedF1() {
  for (int modifier = 2; modifier <= 8; ++modifier) {
    const std::string sequence = "\033[1;" + std::to_string(modifier) + "P";
    if (key_defined(sequence.c_str()) == 0) define_key(sequence.c_str(), kPrivateF1);
  }
}

// Binds the Home and End sequences of the common terminals where the entry
// names others (screen's entry has only "\033[1~" and "\033[4~"), so a Home
// key never splits into an Escape that erases the answer.
void bindHomeAndEndVariants() {
  constexpr struct {
    const char* sequence;
    int code;
  } kVariants[] = {
      {"\033OH", KEY_HOME}, {"\033[H", KEY_HOME}, {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
      {"\033OF", KEY_END},  {"\033[F", KEY_END},  {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
  };
  for (const auto& variant : kVariants) {
    if (key_defined(variant.sequence) == 0) define_key(variant.sequence, variant.code);
  }
}

// What a crash writes to hand the terminal back: keypad mode off, plain
// attributes, the normal screen and then the cursor shown on it, as this
// terminal spells them.
std::string resetSequence() {
  std::string reset;
  for (const char* capability : {"rmkx", "sgr0", "rmcup", "cnorm"}) {
    const char* sequence = tigetstr(capability);
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) reset += sequence;
  }
  return reset;
}

}  // namespace

struct NcursesTerminal::Session {
  SCREEN* screen = nullptr;
};

NcursesTerminal::NcursesTerminal() : session_(std::make_unique<Session>()) {
  // ncurses takes SIGINT and SIGTERM only where nobody has; ours come first.
  installSignalHandlers();
  use_extended_names(TRUE);
  termios modesBefore{};
  const bool haveModes = tcgetattr(STDIN_FILENO, &modesBefore) == 0;
  session_->screen = newterm(nullptr, stdout, stdin);
  if (session_->screen == nullptr) {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
      throw TerminalUnavailable("no terminal type: TERM is not set");
    }
    throw TerminalUnavailable(std::string("unknown terminal type '") + type + "'");
  }
  set_term(session_->screen);
  // Until a screen has once been left and taken up again, ncurses writes its
  // output out after every cursor move: a write() for each line of the first
  // screen. Left at once, before anything is drawn, the session is taken up
  // again by the first present, which then goes out in one write; what sets
  // the terminal up goes out here, in one write too.
  endwin();
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  nodelay(stdscr, TRUE);
  // An update is never broken off for waiting input, so each present shows the whole model.
  typeahead(-1);
  // Hidden through the output buffer, so the first screen carries it (curs_set writes at once).
  const char* hide = tigetstr("civis");
  if (_nc_outch_sp != nullptr && hide != nullptr && hide != reinterpret_cast<char*>(-1)) {
    tputs_sp(session_->screen, hide, 1, _nc_outch_sp);
    cursorShape_ = 0;
  }

  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  for (int b = 0; b < 256; ++b) {
    glyphFits_[b] = utf8_ && wcwidth(static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(b)))) == 1;
  }
  if (haveModes) armCrashRestore(modesBefore, resetSequence().c_str());
  lines_ = LINES;
  columns_ = COLS;
  deadlineTimer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);

  // Library chatter on standard error (sound libraries) would scribble over
  // the screen; it goes to /dev/null until the session ends.
  std::fflush(stderr);
  savedStderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (savedStderr_ >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
  if (devNull >= 0) close(devNull);
}

NcursesTerminal::~NcursesTerminal() { finish(); }

void NcursesTerminal::finish() {
  if (finished_) return;
  finished_ = true;
  disarmCrashRestore();
  curs_set(1);
  endwin();
  // Shown again once the normal screen is back: leaving the game's screen
  // can bring back the cursor state saved when it was entered, hidden.
  if (const char* show = tigetstr("cnorm"); show != nullptr && show != reinterpret_cast<char*>(-1)) putp(show);
  delscreen(session_->screen);
  session_->screen = nullptr;
  std::fflush(stdout);
  if (savedStderr_ >= 0) {
    dup2(savedStderr_, STDERR_FILENO);
    close(savedStderr_);
    savedStderr_ = -1;
  }
  if (deadlineTimer_ >= 0) {
    close(deadlineTimer_);
    deadlineTimer_ = -1;
  }
}

void NcursesTerminal::drawCell(int row, int column, std::uint8_t byte) {
  wchar_t text[2] = {0, 0};
  if (byte >= 32 && byte <= 126) {
    text[0] = static_cast<wchar_t>(byte);
  } else if (glyphFits_[byte]) {
    text[0] = static_cast<wchar_t>(cp437Glyph(byte));
  } else {
    const char substitute = cp437Substitute(byte);
    text[0] = (substitute >= 32 && substitute <= 126) ? static_cast<wchar_t>(substitute) : L'?';
  }
  cchar_t cell;
  setcchar(&cell, text, A_NORMAL, 0, nullptr);
  // Writing the terminal's bottom-right cell would move the cursor past the
  // end of the screen; inserting there writes it without that.
  if (row == lines_ - 1 && column == columns_ - 1) {
    mvwins_wch(stdscr, row, column, &cell);
  } else {
    mvwadd_wch(stdscr, row, column, &cell);
  }
}

void NcursesTerminal::drawSizeNotice() {
  const std::string notice = "Hidden Verse needs a terminal of 80x25; this one is " +
                             std::to_string(columns_) + "x" + std::to_string(lines_) +
                             ". Please enlarge it.";
  werase(stdscr);
  if (columns_ > 0 && lines_ > 0) {
    // One cell short of the width, so the notice never touches the last column.
    const int width = std::max(columns_ - 1, 1);
    mvwaddnstr(stdscr, 0, 0, notice.c_str(), std::min<int>(width, static_cast<int>(notice.size())));
  }
  if (cursorShape_ != 0) {
    curs_set(0);
    cursorShape_ = 0;
  }
  wnoutrefresh(stdscr);
  doupdate();
  noticeShown_ = true;
}

void NcursesTerminal::present(const Screen& screen) {
  if (finished_) return;
  lastScreen_ = screen;
  havePresented_ = true;
  if (!textScreenAvailable()) {
    drawSizeNotice();
    return;
  }
  const bool whole = fullRedraw_ || noticeShown_;
  if (whole) werase(stdscr);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const std::uint8_t byte = screen.cell(row, column);
      auto& shadow = shadow_[(row - 1) * Screen::kColumns + (column - 1)];
      if (whole || shadow != byte) {
        drawCell(row - 1, column - 1, byte);
        shadow = byte;
      }
    }
  }
  fullRedraw_ = false;
  noticeShown_ = false;

  const int shape = !screen.cursorVisible() ? 0 : (screen.insertCursor() ? 2 : 1);
  if (shape == 0 && cursorShape_ != 0) {
    curs_set(0);
    cursorShape_ = 0;
  }
  wmove(stdscr, screen.cursorRow() - 1, std::min(screen.cursorColumn(), Screen::kColumns) - 1);
  wnoutrefresh(stdscr);
  doupdate();
  if (shape != 0 && shape != cursorShape_) {
    // A terminal without a block cursor shows the normal one for insert mode.
    if (curs_set(shape) == ERR && shape == 2) curs_set(1);
    cursorShape_ = shape;
  }
}

void NcursesTerminal::redrawAll() {
  fullRedraw_ = true;
  if (havePresented_) {
    const Screen last = lastScreen_;
    present(last);
  } else {
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
}

std::optional<Key> NcursesTerminal::decode(int status, unsigned int value) {
  if (status == OK) return decodeCharacter(static_cast<wint_t>(value));
  const int code = static_cast<int>(value);
  if (code == ctrlLeftCode_) return Key::of(KeyCode::CtrlLeft);
  if (code == ctrlRightCode_) return Key::of(KeyCode::CtrlRight);
  if (code == ctrlEndCode_) return Key::of(KeyCode::CtrlEnd);
  if (code == kPrivateF1) return Key::of(KeyCode::F1);
  if (const auto key = decodeCursesKey(code)) return key;
  // Codes ncurses hands out at run time for other entries of the same keys.
  if (const char* name = keyname(code)) {
    if (std::strcmp(name, "kLFT5") == 0) return Key::of(KeyCode::CtrlLeft);
    if (std::strcmp(name, "kRIT5") == 0) return Key::of(KeyCode::CtrlRight);
    if (std::strcmp(name, "kEND5") == 0) return Key::of(KeyCode::CtrlEnd);
  }
  return std::nullopt;
}

void NcursesTerminal::prepareKeys() {
  if (keysPrepared_) return;
  keysPrepared_ = true;
  // Keypad mode writes its sequence at once, so it waits for the first key
  // read, after the first screen; the key bindings need it on.
  keypad(stdscr, TRUE);
  ctrlLeftCode_ = bindCtrlKey("kLFT5", "\033[1;5D", kPrivateCtrlLeft);
  ctrlRightCode_ = bindCtrlKey("kRIT5", "\033[1;5C", kPrivateCtrlRight);
  ctrlEndCode_ = bindCtrlKey("kEND5", "\033[1;5F", kPrivateCtrlEnd);
  bindModifiedF1();
  bindHomeAndEndVariants();
}

bool NcursesTerminal::drainKeys(std::vector<Key>& keys, bool& gotAny) {
  prepareKeys();
  for (;;) {
    wint_t value = 0;
    const int status = wget_wch(stdscr, &value);
    if (status == ERR) return true;
    gotAny = true;
    if (status == KEY_CODE_YES && value == KEY_RESIZE) {
      lines_ = LINES;
      columns_ = COLS;
      redrawAll();
      releaseHeldKeys(keys, gotAny);
      continue;
    }
    if (const auto key = decode(status, static_cast<unsigned int>(value))) {
      // While the size notice shows, the game waits: keys typed then are held
      // until the screen is back, but F1 and Ctrl-C still end the game.
      const bool ending = key->code == KeyCode::F1 || key->code == KeyCode::Break;
      if (textScreenAvailable() || ending) {
        keys.push_back(*key);
      } else {
        heldKeys_.push_back(*key);
      }
    }
  }
}

void NcursesTerminal::releaseHeldKeys(std::vector<Key>& keys, bool& gotAny) {
  if (!textScreenAvailable() || heldKeys_.empty()) return;
  keys.insert(keys.end(), heldKeys_.begin(), heldKeys_.end());
  heldKeys_.clear();
  gotAny = true;
}

void NcursesTerminal::waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) {
  if (finished_) return;
  int emptyReads = 0;
  for (;;) {
    // ncurses may already hold bytes it read earlier; poll() would not see them.
    bool gotAny = false;
    drainKeys(keys, gotAny);
    if (gotAny || pendingSignal() != 0) return;

    int timeoutMs = -1;
    if (deadline) {
      const Duration left = *deadline - clock_.now();
      if (left <= Duration::zero()) return;
      if (armDeadlineTimer(*deadline)) {
        timeoutMs = -1;
      } else {
        // Rounded up, so the wait never ends before the deadline and spins.
        const auto ms = (left.count() + 999'999) / 1'000'000;
        timeoutMs = static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
      }
    }
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (deadline && timeoutMs < 0) fds[2].fd = deadlineTimer_;
    const int ready = poll(fds, 3, timeoutMs);
    if (ready < 0) {
      // A resize (SIGWINCH) or another signal: the next pass picks up KEY_RESIZE.
      if (errno == EINTR) continue;
      recordSignal(SIGHUP);
      return;
    }
    if ((fds[2].revents & POLLIN) != 0) {
      std::uint64_t expirations = 0;
      [[maybe_unused]] const ssize_t got = read(deadlineTimer_, &expirations, sizeof expirations);
      if (clock_.now() >= *deadline) return;
    }
    if (ready == 0) return;
    if ((fds[1].revents & POLLIN) != 0) {
      char buffer[64];
      while (read(fds[1].fd, buffer, sizeof buffer) > 0) {
      }
      return;
    }
    const short stdinEvents = fds[0].revents;
    if ((stdinEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      drainKeys(keys, gotAny);
      recordSignal(SIGHUP);
      return;
    }
    if ((stdinEvents & POLLIN) != 0) {
      drainKeys(keys, gotAny);
      if (gotAny) return;
      // Readable yet nothing to read, again and again: the terminal is gone.
      if (++emptyReads >= kEmptyReadsForHangUp) {
        recordSignal(SIGHUP);
        return;
      }
    }
  }
}

bool NcursesTerminal::armDeadlineTimer(Time deadline) {
  if (deadlineTimer_ < 0) return false;
  // The steady clock counts CLOCK_MONOTONIC, so the deadline is an absolute time of the timer's clock.
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(deadline.count() / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(deadline.count() % 1'000'000'000);
  return timerfd_settime(deadlineTimer_, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void NcursesTerminal::bell() {
  if (!finished_) beep();
}

bool NcursesTerminal::textScreenAvailable() const {
  return lines_ >= Screen::kRows && columns_ >= Screen::kColumns;
}

}  // namespace hv
