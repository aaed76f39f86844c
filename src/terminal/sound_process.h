// The program's audio output: the sound plays in a child process of its own,
// the sound player, so the game process never maps the sound library nor
// waits on it. The first element scheduled forks the player, joined to the
// game by a socket pair; the elements scheduled before the game next waits
// go to it in one packet, a cut-off at once, sent without ever blocking (a player that does not read, stuck in
// a sound server that stopped answering, loses messages: the game's timing is
// the schedule's own and goes on). The player exits a few seconds after the
// last element has ended (its device closed before), so nothing of the
// sound stays at a prompt; the next element forks a fresh one. A player that
// could not sound (no device, no library) or that died makes the output
// silent for the rest of the run, as does a fork that fails; the schedule
// keeps the timing either way. At the end the game closes its end of the
// socket and kills the player, and never waits for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/audio_output.h"
#include "console/clock.h"

namespace hv {

class PcmOutput;

// One message between the game and its player, one packet each.
struct SoundMessage {
  enum Kind : std::uint32_t {
    Schedule = 1,   // game to player: an element and its start
    CutOff = 2,     // game to player: cut off whatever is queued or sounding
    EndedIdle = 3,  // player to game, its last word: idle long enough, it exits
    Failed = 4,     // player to game, its last word: it could not sound, it exits
  };
  std::uint32_t kind = 0;
  std::int32_t frequencyHz = 0;
  std::uint32_t units = 0;
  std::uint32_t reserved = 0;
  std::int64_t startNs = 0;  // the start, in nanoseconds of the game's Clock (CLOCK_MONOTONIC)
};

// The most messages one packet carries (a whole tune of the game fits).
inline constexpr std::size_t kMessagesPerPacket = 64;

// How the player's work ended.
enum class PlayerEnd {
  Idle,      // nothing scheduled for its idle time: it exits, the next element forks another
  Failed,    // its device did not open or went away: the game goes silent
  GameGone,  // the game closed its end: it exits at once, dropping what it holds
};

// How long after the end of the last element scheduled the player exits; its
// device closes after its own idle time, which is shorter.
inline constexpr Duration kPlayerIdleExit = std::chrono::seconds(3);

class SoundProcess final : public AudioOutput {
 public:
  // What the player does in the child, given its end of the socket (always
  // descriptor 3, with /dev/null on 0 to 2 and nothing else open).
  using Player = std::function<PlayerEnd(int socket)>;

  SoundProcess(const Clock& clock, Player player, Duration idleExit = kPlayerIdleExit);
  // Closes the game's end and kills the player, without waiting for it.
  ~SoundProcess() override;
  SoundProcess(const SoundProcess&) = delete;
  SoundProcess& operator=(const SoundProcess&) = delete;

  // Takes the element for the player, forking one where none runs; it goes
  // with the others of its batch at the next deliver (or when the batch is full).
  void schedule(const SoundElement& element, Time start) override;
  // Drops what was not yet delivered and tells the player to cut off whatever it holds.
  void cutOff() override;
  // Sends the elements taken since the last delivery to the player, in one message.
  void deliver() override;

  // Whether the output has gone silent for the run.
  bool silent() const { return silent_; }
  // The running player's process id, or -1.
  int playerPid() const { return socket_ >= 0 ? pid_ : -1; }
  // How many players have been forked so far.
  int playersStarted() const { return started_; }

 private:
  bool startPlayer(Time now);
  // Reads the player's last word, if it has spoken it or died, without waiting.
  void noticePlayerEnd();
  // Closes the socket and kills the player (it holds nothing the game needs).
  void endPlayer();
  // Sends without blocking: false only when the player has gone (its end closed).
  bool send(const SoundMessage* messages, std::size_t count);

  const Clock& clock_;
  Player player_;
  Duration idleExit_;
  int socket_ = -1;
  int pid_ = -1;
  int pidFd_ = -1;
  Time lastEnd_{};                   // where the last element taken for the running player ends
  std::vector<SoundMessage> batch_;  // taken, not yet delivered
  bool silent_ = false;
  int started_ = 0;
};

// The player's work in the child: takes the messages from `socket` and plays
// them through `output`, until the game closes its end, the device fails, or
// nothing has been scheduled for `idleExit` after the last element's end.
PlayerEnd runSoundPlayer(int socket, PcmOutput& output, const Clock& clock, Duration idleExit = kPlayerIdleExit);

}  // namespace hv
