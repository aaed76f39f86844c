// The game's side of the sound player. It forks the player at the first
// delivery of an element and talks to it over a SOCK_SEQPACKET socket pair,
// a packet of messages each time the game is about to wait, sending with
// MSG_DONTWAIT | MSG_NOSIGNAL so nothing the player does can hold the game. What the player
// says (its device opened; its last word before it exits: idle, or could not
// sound) comes back on the same socket, and the game reads it without
// waiting, when it has a reason to: a send that finds the player gone, a
// player about to be retired, one not yet heard to sound. An end of file
// with no last word means the player died. SIGCHLD is left at its default
// with SA_NOCLDWAIT, so an ended player is reaped by the system at once and
// never lingers as a zombie while the game waits at a prompt; the player's
// process is named by a pidfd, so the kill at the end can never reach
// another process. Where there are no pidfds, the game reaps its players
// itself, so the id it kills by is still the player's (system/child_kill.h).
//
// Both sides know when the player goes idle: it exits when nothing has been
// scheduled for its idle time after the end of the last element it was sent.
// The game retires a player a little before that moment and forks a fresh
// one, so an element is never sent to a player that is deciding to exit.
#include "terminal/sound/sound_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "terminal/system/child_kill.h"
#include "terminal/system/process_setup.h"

namespace hv {

namespace {

// The player's bounds, well above what a real device needs (a whole tune
// takes about 60 ms of processor time and a few MiB): the address space it
// may add to what it was forked with, and its processor time.
constexpr rlim_t kPlayerAddressSpace = rlim_t{256} << 20;
constexpr rlim_t kPlayerSeconds = 10;

// Lowers a resource limit to at most `most` (never raises it, even where the
// process could).
void lowerLimit(int resource, rlim_t most) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0) return;
  limit.rlim_cur = std::min(limit.rlim_cur, most);
  limit.rlim_max = std::min(limit.rlim_max, most);
  setrlimit(resource, &limit);
}

// Bounds what the player may take: a sound configuration that makes the
// library read without end, or allocate without end, fails the player
// instead of the machine.
void limitPlayer() {
  if (const auto mapped = static_cast<rlim_t>(system::mappedBytes()); mapped > 0)
    lowerLimit(RLIMIT_AS, mapped + kPlayerAddressSpace);
  lowerLimit(RLIMIT_CPU, kPlayerSeconds);
}

// In the child, before anything else: the default action for every signal
// (but those ignored, which stay so) and none blocked, death with the game, /dev/null for the standard
// descriptors (the sound library must never write on the game's terminal,
// and the player holds no terminal at all), and no descriptor open but the
// socket, moved to kPlayerSocket.
void becomePlayer(int socket) {
  // A game that ended before this took effect has closed its end of the
  // socket: the player reads the end of file first and exits (as it does
  // wherever the system cannot kill it with the game).
  system::dieWithParent();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    // What whoever started the game set to be ignored stays ignored here too.
    struct sigaction previous {};
    if (sigaction(signalNumber, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      sigaction(signalNumber, &previous, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  system::nameProcess("hv-sound");

  const int devNull = open("/dev/null", O_RDWR);
  if (devNull < 0) _exit(1);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (dup2(devNull, fd) < 0) _exit(1);
  }
  if (socket != kPlayerSocket && dup2(socket, kPlayerSocket) < 0) _exit(1);
  system::closeDescriptorsFrom(kPlayerSocket + 1);
  limitPlayer();
}

}  // namespace

SoundProcess::SoundProcess(const Clock& clock, Player player, SoundProcessTiming timing)
    : clock_(clock), player_(std::move(player)), timing_(timing) {}

SoundProcess::~SoundProcess() { endPlayer(); }

bool SoundProcess::startPlayer(Time now) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    silent_ = true;  // too many open files: no sound for the run
    return false;
  }
  if (started_ == 0) system::prepareChildKills();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    becomePlayer(fds[1]);
    PlayerEnd end = PlayerEnd::Failed;
    try {
      end = player_(kPlayerSocket);
    } catch (...) {
      end = PlayerEnd::Failed;
    }
    if (end != PlayerEnd::GameGone) {
      SoundMessage last;
      last.kind = end == PlayerEnd::Idle ? SoundMessage::EndedIdle : SoundMessage::Failed;
      ::send(kPlayerSocket, &last, sizeof last, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Nothing of the game's (its exit handlers, its buffered output) may run here.
    _exit(end == PlayerEnd::Failed ? 1 : 0);
  }
  close(fds[1]);
  if (pid < 0) {
    // No process (too little memory, too many processes): silence, with the same timing.
    close(fds[0]);
    silent_ = true;
    return false;
  }
  socket_ = fds[0];
  pid_ = pid;
  pidFd_ = system::holdChild(pid);
  startedAt_ = now;
  opened_ = false;
  // What was taken for the player it replaces still sounds until its end.
  lastEnd_ = std::max(lastEnd_, now);
  ++started_;
  return true;
}

bool SoundProcess::hearPlayer() {
  for (;;) {
    SoundMessage word;
    const ssize_t got = recv(socket_, &word, sizeof word, MSG_DONTWAIT);
    // A player that ended with messages of the game unread leaves a reset
    // to be reported first; what it said before is still there to read.
    if (got < 0 && (errno == EINTR || errno == ECONNRESET)) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // still playing
    if (got == static_cast<ssize_t>(sizeof word) && word.kind == SoundMessage::Opened) {
      opened_ = true;
      continue;
    }
    // Its last word, or none: it died (a crash, a kill, a limit), and its sound with it.
    playerEnded(got == static_cast<ssize_t>(sizeof word) ? word.kind : 0);
    return false;
  }
}

void SoundProcess::playerEnded(std::uint32_t lastWord) {
  if (lastWord == SoundMessage::Failed || (lastWord != SoundMessage::EndedIdle && !opened_)) {
    // It could not sound: perhaps a player can, a while later.
    pausedUntil_ = clock_.now() + timing_.failedPause;
  } else if (lastWord != SoundMessage::EndedIdle) {
    // It died sounding (a crash, a kill): the next element starts another, a few times in a run.
    if (++deaths_ > kPlayerRestarts) silent_ = true;
  }
  endPlayer();
}

void SoundProcess::endPlayer() {
  if (socket_ < 0) return;
  close(socket_);
  socket_ = -1;
  opened_ = false;
  system::killChild(pid_, pidFd_);
  pidFd_ = -1;
  pid_ = -1;
}

bool SoundProcess::send(const SoundMessage* messages, std::size_t count) {
  for (;;) {
    if (::send(socket_, messages, count * sizeof *messages, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return true;
    if (errno == EINTR) continue;
    // A full socket (a player that does not read) loses the messages; so does
    // any failure but the player's end.
    return errno != EPIPE && errno != ECONNRESET && errno != ENOTCONN;
  }
}

void SoundProcess::endIfNotSounding(Time now) {
  // A player that would sound has opened its device long before this.
  if (socket_ >= 0 && !opened_ && now >= startedAt_ + timing_.openBound && hearPlayer() && !opened_) {
    playerEnded(SoundMessage::Failed);
  }
}

void SoundProcess::schedule(const SoundElement& element, Time start) {
  if (silent_) return;
  const Time now = clock_.now();
  if (batch_.empty()) endIfNotSounding(now);
  // A player about to go idle is retired: it might exit before reading.
  const Duration idleExit = timing_.idleExit;
  if (socket_ >= 0 && batch_.empty() && now >= lastEnd_ + idleExit - idleExit / 6 && hearPlayer()) endPlayer();
  // The player is forked at the delivery, once the game has shown what it
  // drew before it waits: a page the game writes after the fork would be copied.
  if (silent_ || !mayPlay(now)) return;
  SoundMessage message;
  message.kind = SoundMessage::Schedule;
  message.frequencyHz = element.frequencyHz;
  message.units = element.units;
  message.startNs = start.time_since_epoch().count();
  lastEnd_ = std::max(lastEnd_, endOf(element, start));
  batch_.push_back(message);
  if (batch_.size() == kMessagesPerPacket) deliver();
}

void SoundProcess::deliver() {
  if (batch_.empty()) return;
  const Time now = clock_.now();
  endIfNotSounding(now);
  // Twice at most: a player that went idle early (it lost messages) is replaced once.
  for (int attempt = 0; attempt < 2 && !silent_ && mayPlay(now); ++attempt) {
    if (socket_ < 0 && !startPlayer(now)) break;
    if (send(batch_.data(), batch_.size())) break;
    hearPlayer();
  }
  batch_.clear();
}

void SoundProcess::cutOff() {
  batch_.clear();
  if (socket_ < 0) return;
  SoundMessage message;
  message.kind = SoundMessage::CutOff;
  if (!send(&message, 1)) hearPlayer();
}

}  // namespace hv
