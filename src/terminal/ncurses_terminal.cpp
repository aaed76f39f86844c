// The ncursesw back end of the terminal. It owns the curses session, copies
// the changed cells of the screen model into stdscr as code page 437 glyphs
// (never a byte the terminal could read as a control sequence), reads the
// terminal's input in blocks (ncurses' own reading takes a system call for
// every byte) and hands it to the key decoder, answers Ctrl-L and Ctrl-Z
// itself, follows the terminal's size, and waits on standard input and the
// signal descriptor together (InputWait) until a key, a signal or the deadline.
#include "terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "terminal/signals.h"
#include "terminal/system/curses.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_modes.h"

namespace hv {

namespace {

// Whether the current entry can place the cursor and clear the screen, the
// least the game's screen needs (ncurses clears with cursor addressing and
// clear-to-end where there is no clear capability).
bool canDrawTheScreen() {
  auto has = [](const char* capability) {
    const char* sequence = tigetstr(capability);
    return sequence != nullptr && sequence != reinterpret_cast<char*>(-1) && *sequence != '\0';
  };
  return has("cup") && (has("clear") || has("ed"));
}

// Whether a stop would be answered: the stop signal is not ignored and the
// parent runs in this session but in another process group, as a shell with
// job control does; else nobody would ever continue the game.
bool jobControlAvailable() {
  if (stopSignalIgnored()) return false;
  const pid_t parent = getppid();
  return getsid(parent) == getsid(0) && getpgid(parent) != getpgrp();
}

// Stops the process group as SIGTSTP would, and returns once continued. The
// stop acts once unblocked, with its default action; continued, the game
// takes the stop signal again.
void stopTheJob() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction previous {};
  sigaction(SIGTSTP, &stop, &previous);
  kill(0, SIGTSTP);
  sigset_t stopSignal;
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, SIGTSTP);
  // Blocked again after, where it was (taken through a signal descriptor).
  sigset_t mask;
  pthread_sigmask(SIG_UNBLOCK, &stopSignal, &mask);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGTSTP, &previous, nullptr);
}

// Splits a text into rows of at most `width` characters, breaking at blanks
// where it can.
std::vector<std::string> wrapText(const std::string& text, std::size_t width) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    while (word.size() > width) {
      if (!row.empty()) rows.push_back(std::move(row));
      row.clear();
      rows.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(std::move(row));
      row.clear();
    }
    if (!row.empty()) row += ' ';
    row += word;
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

// Hands the terminal back as the session found it (endwin), with the cursor
// shown once the normal screen is back: leaving the game's screen can bring
// back the cursor state saved when it was entered, hidden.
void leaveSession() {
  endwin();
  if (const char* show = tigetstr("cnorm"); show != nullptr && show != reinterpret_cast<char*>(-1)) putp(show);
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

NcursesTerminal::NcursesTerminal(const Clock& clock) : session_(std::make_unique<Session>()), clock_(clock) {
  use_extended_names(TRUE);
  saveTerminalModes();
  session_->screen = newterm(nullptr, stdout, stdin);
  if (session_->screen == nullptr) {
    // Without a descriptor to spare ncurses cannot read the terminal's entry,
    // and would call any type unknown.
    const int probe = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (probe < 0 && (errno == EMFILE || errno == ENFILE)) throw TerminalUnavailable(std::strerror(errno));
    if (probe >= 0) close(probe);
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') throw TerminalUnavailable("no terminal type: TERM is not set");
    throw TerminalUnavailable(std::string("unknown terminal type '") + type + "'");
  }
  set_term(session_->screen);
  if (!canDrawTheScreen()) {
    // Nothing has been drawn yet; the terminal gets back its own modes.
    endwin();
    delscreen(session_->screen);
    session_->screen = nullptr;
    const char* type = std::getenv("TERM");
    throw TerminalUnavailable(std::string("terminal type '") + (type != nullptr ? type : "") +
                              "' cannot place the cursor or clear the screen");
  }
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  // Until its screen has once been left and taken up again, ncurses writes
  // its output out after every cursor move: a write() for each changed line
  // of every frame (22 for the title, 20 for the level screen), which a slow
  // or remote terminal shows line by line. Its public way out of that state
  // is the temporary leave, endwin(), which the next update ends: left at
  // once, before anything is drawn, the session is taken up again by the
  // first present, and from then on every frame goes out in one write. What
  // sets the terminal up goes out here, in one write of its own.
  endwin();
  // The terminal's own modes come after the leave, which hands back the
  // shell's: from here on, before the first present too (while the title
  // file is read), no key echoes and Ctrl-C is a key, not a signal. The
  // first present keeps them.
  raw();
  noecho();
  nonl();
  // No intrflush: with raw() no key makes a signal, so there is no flush to
  // spare. No meta: the game reads its input itself, and meta mode would
  // have the terminal send Alt and a key as one 8-bit character (typed as
  // an accented letter) where it would send Esc and the key.
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  // An update is never broken off for waiting input, so each present shows the whole model.
  typeahead(-1);

  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  for (std::size_t b = 0; b < glyphFits_.size(); ++b) {
    glyphFits_[b] = utf8_ && wcwidth(static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(b)))) == 1;
  }
  armCrashRestore(resetSequence().c_str());
  lines_ = LINES;
  columns_ = COLS;
  inputWait_.emplace(STDIN_FILENO, signalWakeFd(), clock_, resizeLetThrough());
}

NcursesTerminal::~NcursesTerminal() {
  ringPendingBell();
  disarmCrashRestore();
  curs_set(1);
  leaveSession();
  delscreen(session_->screen);
  session_->screen = nullptr;
  std::fflush(stdout);
}

wchar_t NcursesTerminal::glyphOf(std::uint8_t byte) const {
  if (byte >= 32 && byte <= 126) return static_cast<wchar_t>(byte);
  if (glyphFits_[byte]) return static_cast<wchar_t>(cp437Glyph(byte));
  const char substitute = cp437Substitute(byte);
  return (substitute >= 32 && substitute <= 126) ? static_cast<wchar_t>(substitute) : L'?';
}

void NcursesTerminal::drawRun(int row, int column, const wchar_t* glyphs, int count) {
  // Writing the terminal's bottom-right cell would move the cursor past the
  // end of the screen; inserting there writes it without that.
  const bool reachesCorner = row == lines_ - 1 && column + count == columns_;
  const int written = reachesCorner ? count - 1 : count;
  if (written > 0) mvwaddnwstr(stdscr, row, column, glyphs, written);
  if (reachesCorner) {
    const wchar_t text[2] = {glyphs[count - 1], 0};
    cchar_t cell;
    setcchar(&cell, text, A_NORMAL, 0, nullptr);
    mvwins_wch(stdscr, row, columns_ - 1, &cell);
  }
}

void NcursesTerminal::drawSizeNotice(int rowsNeeded) {
  const std::string notice = "Hidden Verse needs a terminal of 80x" + std::to_string(rowsNeeded) + "; this one is " +
                             std::to_string(columns_) + "x" + std::to_string(lines_) +
                             ". Please enlarge it. F1 quits (at a prompt, once the answer is entered);"
                             " Ctrl-C ends the game at once.";
  werase(stdscr);
  if (columns_ > 0 && lines_ > 0) {
    // One cell short of the width, so the notice never touches the last column.
    const int width = std::max(columns_ - 1, 1);
    const std::vector<std::string> rows = wrapText(notice, static_cast<std::size_t>(width));
    for (int row = 0; row < lines_ && row < static_cast<int>(rows.size()); ++row) {
      mvwaddnstr(stdscr, row, 0, rows[static_cast<std::size_t>(row)].c_str(), width);
    }
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (cursorShape_ != 0) {
    curs_set(0);
    cursorShape_ = 0;
  }
  noticeShown_ = true;
}

void NcursesTerminal::present(const Screen& screen) {
  draw(screen);
  lastScreen_ = screen;
}

void NcursesTerminal::draw(const Screen& screen) {
  // A terminal of 24 rows shows rows 1 to 24, unless row 25 is in use.
  const bool rowsEnough = showsRow25() || !screen.usesRow25();
  if (!textScreenAvailable() || !rowsEnough) {
    drawSizeNotice(rowsEnough ? Screen::kScrollRows : Screen::kRows);
    return;
  }
  const bool whole = fullRedraw_ || noticeShown_ || !lastScreen_;
  if (whole) werase(stdscr);
  const int rows = std::min(Screen::kRows, lines_);
  // What a cell needs: after the erase, anything but a blank (bytes 0 and
  // 32 show as one, as the erase left it); else a change. Each run of such
  // cells in a row is written at once.
  const auto needsDrawing = [&](int row, int column) {
    const std::uint8_t byte = screen.cell(row, column);
    return whole ? byte != 0 && byte != ' ' : lastScreen_->cell(row, column) != byte;
  };
  wchar_t run[Screen::kColumns];
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= Screen::kColumns;) {
      if (!needsDrawing(row, column)) {
        ++column;
        continue;
      }
      const int first = column;
      int count = 0;
      for (; column <= Screen::kColumns && needsDrawing(row, column); ++column) {
        run[count++] = glyphOf(screen.cell(row, column));
      }
      drawRun(row - 1, first - 1, run, count);
    }
  }
  fullRedraw_ = false;
  noticeShown_ = false;

  wmove(stdscr, std::min(screen.cursorRow(), rows) - 1, std::min(screen.cursorColumn(), Screen::kColumns) - 1);
  wnoutrefresh(stdscr);
  doupdate();
  // The cursor's shape changes after the frame, which goes out in one write:
  // curs_set writes at once.
  const int shape = !screen.cursorVisible() ? 0 : (screen.insertCursor() ? 2 : 1);
  if (shape == 0 && cursorShape_ != 0) {
    curs_set(0);
    cursorShape_ = 0;
  } else if (shape != 0 && shape != cursorShape_) {
    // A terminal without a block cursor shows the normal one for insert mode.
    if (curs_set(shape) == ERR && shape == 2) curs_set(1);
    cursorShape_ = shape;
  }
}

void NcursesTerminal::redrawAll() {
  fullRedraw_ = true;
  if (lastScreen_) {
    draw(*lastScreen_);
  } else {
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void NcursesTerminal::redrawWhole() {
  // The terminal may show anything now (another program wrote on it): clear it and draw every cell.
  clearok(curscr, TRUE);
  redrawAll();
}

void NcursesTerminal::prepareKeys() {
  if (keysPrepared_) return;
  keysPrepared_ = true;
  // Keypad mode has the terminal send the sequences its entry names (and
  // the keypad's application-mode ones); its sequence goes out at once, so
  // it waits for the first key read, after the first screen.
  keypad(stdscr, TRUE);
}

void NcursesTerminal::prepareDecoder() {
  if (decoderPrepared_) return;
  decoderPrepared_ = true;
  decoder_ = KeyDecoder(readEntryKeys());
}

void NcursesTerminal::followTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  lines_ = LINES;
  columns_ = COLS;
}

void NcursesTerminal::suspend(bool asked) {
  // Ctrl-Z stops only where a shell would continue the game; a SIGTSTP sent
  // from outside stops it whatever, as its sender asked.
  if (!asked && !jobControlAvailable()) return;
  // The terminal is handed back as at the end, and the job stopped as the
  // terminal's own suspend character stops it (raw mode turned that off).
  def_prog_mode();
  leaveSession();
  std::fflush(stdout);
  stopTheJob();
  // Continued: the terminal may have another size now, and the first update takes it again.
  followTerminalSize();
  redrawWhole();
}

bool NcursesTerminal::moreInputWithin(int milliseconds) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, milliseconds) > 0 && (fd.revents & POLLIN) != 0;
}

void NcursesTerminal::take(std::vector<TerminalInput>& inputs, std::vector<Key>& keys) {
  for (const TerminalInput& input : inputs) {
    switch (input.kind) {
      case TerminalInput::Kind::Redraw: redrawWhole(); break;
      case TerminalInput::Kind::Suspend: suspend(false); break;
      case TerminalInput::Kind::Key: {
        // While the size notice shows, the game cannot be seen: keys typed
        // then are dropped, but F1 and Ctrl-C still end the game.
        const bool ending = input.key.code == KeyCode::F1 || input.key.code == KeyCode::Break;
        if (!noticeShown_ || ending) keys.push_back(input.key);
        break;
      }
    }
  }
  inputs.clear();
}

std::size_t NcursesTerminal::readWaitingBytes(char* buffer, std::size_t space) {
  // Only what is waiting, so the read never blocks: the wait calls this after
  // a resize and a stop too, when nothing may be there.
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0) return 0;
  ssize_t got;
  do {
    got = read(STDIN_FILENO, buffer, std::min(space, static_cast<std::size_t>(waiting)));
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool NcursesTerminal::drainKeys(std::vector<Key>& keys) {
  if (takeStopRequest()) suspend(true);
  bool gotAny = false;
  if (takeResizeRequest()) {
    followTerminalSize();
    redrawAll();
    gotAny = true;
  }
  std::vector<TerminalInput> inputs;
  char buffer[4096];
  bool polledReady = false;
  for (;;) {
    const std::size_t got = readWaitingBytes(buffer, sizeof buffer);
    if (got > 0) {
      polledReady = false;
      gotAny = true;
      prepareDecoder();
      for (std::size_t i = 0; i < got; ++i) decoder_.feed(static_cast<unsigned char>(buffer[i]), inputs);
      take(inputs, keys);
      // A full buffer: more may be waiting already.
      if (got == sizeof buffer) continue;
    }
    if (!decoder_.pending()) return gotAny;
    // The rest of an escape sequence or of a character may still be on its
    // way; input that polls ready yet gives nothing (a hang-up) ends the wait.
    if (!polledReady && moreInputWithin(get_escdelay())) {
      polledReady = true;
      continue;
    }
    decoder_.expire(inputs);
    take(inputs, keys);
    return gotAny;
  }
}

void NcursesTerminal::waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) {
  if (beforeEachWait_) beforeEachWait_();
  ringPendingBell();
  prepareKeys();
  // A stop asked from outside while the game was busy.
  if (takeStopRequest()) suspend(true);
  const InputWait::Outcome outcome = inputWait_->wait(deadline, [&] { return drainKeys(keys); });
  if (outcome == InputWait::Outcome::HungUp) recordSignal(SIGHUP);
}

void NcursesTerminal::bell() { bellPending_ = true; }

void NcursesTerminal::ringPendingBell() {
  if (!bellPending_) return;
  bellPending_ = false;
  beep();
}

int NcursesTerminal::recordedSignal() const { return pendingSignal(); }

bool NcursesTerminal::textScreenAvailable() const {
  return lines_ >= Screen::kScrollRows && columns_ >= Screen::kColumns;
}

bool NcursesTerminal::showsRow25() const { return lines_ >= Screen::kRows; }

}  // namespace hv
