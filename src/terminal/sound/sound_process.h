// The game's side of the sound: the sound plays in a child process of its
// own, the sound player (sound_player.h), so the game process never maps the
// sound library nor waits on it. The first delivery of an element forks the
// player (after the game has drawn its screen, so the game's later writes
// cost no copied pages), joined to the game by a socket pair; the elements
// scheduled before the game next waits go to it in one packet, a cut-off at
// once, sent without ever blocking (a player that does not read, stuck in a sound server that
// stopped answering, loses messages: the game's timing is the schedule's own
// and goes on). The player exits a few seconds after the last element has
// ended (its device closed before), so nothing of the sound stays at a
// prompt; the next element forks a fresh one.
//
// What a hostile machine can cost is bounded. The player runs under limits of
// its own (address space and processor time, well above what a device needs).
// A player that could not sound (no device, no library, a sound
// configuration it choked on), or that has not opened its device within
// moments, counts as failed: the elements of the next half minute go unheard
// and the one after it forks a fresh player, so a sound server that comes
// back is heard again and a broken one costs a player per half minute, never
// one per tone. A player that dies once sounding (a crash, a kill) is
// replaced at the next element, three times in a run at most; the fourth
// death, or a player that cannot be started at all (no socket, a fork that
// fails), makes the output silent for the rest of the run. The schedule
// keeps the timing whatever happens. At the end the game closes its end of the socket and
// kills the player, and never waits for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/audio_output.h"
#include "console/clock.h"
#include "terminal/sound/sound_messages.h"

namespace hv {

// How many times in a run a player that died sounding is replaced.
inline constexpr int kPlayerRestarts = 3;

struct SoundProcessTiming {
  Duration idleExit = kPlayerIdleExit;              // the player's idle time: it is retired a little before
  Duration openBound = kOpenBound;                  // a player not sounding by then has failed
  Duration failedPause = std::chrono::seconds(30);  // after a failed player, no other before this
};

class SoundProcess final : public AudioOutput {
 public:
  // What the player does in the child, given its end of the socket (always
  // descriptor 3, with /dev/null on 0 to 2 and nothing else open).
  using Player = std::function<PlayerEnd(int socket)>;

  SoundProcess(const Clock& clock, Player player, SoundProcessTiming timing = {});
  // Closes the game's end and kills the player, without waiting for it.
  ~SoundProcess() override;
  SoundProcess(const SoundProcess&) = delete;
  SoundProcess& operator=(const SoundProcess&) = delete;

  // Takes the element for the player; it goes with the others of its batch
  // at the next deliver (or when the batch is full), which forks a player
  // where none runs.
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
  // Whether a player runs, or may be forked now.
  bool mayPlay(Time now) const { return socket_ >= 0 || now >= pausedUntil_; }
  // Reads what the player has said, without waiting; a player that has
  // ended (its last word, or none: it died) is ended here too. Whether it plays on.
  bool hearPlayer();
  // Ends, as one that could not sound, a player that has not said its
  // device opened within the bound.
  void endIfNotSounding(Time now);
  // Ends a player that has ended, by how it ended: nothing more where it was
  // idle, a pause where it could not sound, a replacement at the next element
  // where it died sounding (silence for the run after kPlayerRestarts of them).
  void playerEnded(std::uint32_t lastWord);
  // Closes the socket and kills the player (it holds nothing the game needs).
  void endPlayer();
  // Sends without blocking: false only when the player has gone (its end closed).
  bool send(const SoundMessage* messages, std::size_t count);

  const Clock& clock_;
  Player player_;
  SoundProcessTiming timing_;
  int socket_ = -1;
  int pid_ = -1;
  int pidFd_ = -1;
  Time startedAt_{};                 // when the running player was forked
  bool opened_ = false;              // the running player has said its device opened
  Time lastEnd_{};                   // where the last element taken for the running player ends
  std::vector<SoundMessage> batch_;  // taken, not yet delivered
  bool silent_ = false;
  Time pausedUntil_ = Time::min();  // after a failed player: no fork before this
  int started_ = 0;
  int deaths_ = 0;  // players that died sounding
};

}  // namespace hv
