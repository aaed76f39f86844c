// What the game and its sound player say to each other, over a SOCK_SEQPACKET
// socket pair: a packet of messages at a time, each message of a fixed size.
// The game's side (sound_process) and the player (sound_player) both include
// this header and nothing of each other.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "console/audio_output.h"
#include "console/clock.h"

namespace hv {

// One message between the game and its player.
struct SoundMessage {
  enum Kind : std::uint32_t {
    Schedule = 1,   // game to player: an element and its start
    CutOff = 2,     // game to player: cut off whatever is queued or sounding
    EndedIdle = 3,  // player to game, its last word: idle long enough, it exits
    Failed = 4,     // player to game, its last word: it could not sound, it exits
    Opened = 5,     // player to game: its device has opened, once in its life
  };
  std::uint32_t kind = 0;
  std::int32_t frequencyHz = 0;
  std::uint32_t units = 0;
  std::uint32_t reserved = 0;
  std::int64_t startNs = 0;  // the start, in nanoseconds of the game's Clock (CLOCK_MONOTONIC)
};

// The most messages one packet carries (a whole tune of the game fits).
inline constexpr std::size_t kMessagesPerPacket = 64;

// The descriptor the player finds its end of the socket on.
inline constexpr int kPlayerSocket = 3;

// How the player's work ended.
enum class PlayerEnd {
  Idle,      // nothing scheduled for its idle time: it exits, the next element forks another
  Failed,    // its device did not open or went away
  GameGone,  // the game closed its end: it exits at once, dropping what it holds
};

// How long after the end of the last element scheduled the player exits; its
// device closes after its own idle time, which is shorter. Both sides count
// it, so the game never sends to a player that is about to leave.
inline constexpr Duration kPlayerIdleExit = std::chrono::seconds(3);

// How long the player may take to open its device: one that has not opened
// by then never will (a sound server that does not answer, a configuration
// the library chokes on), and the game counts it as failed.
inline constexpr std::chrono::seconds kOpenBound{2};

// Where an element that starts at `start` ends.
inline Time endOf(const SoundElement& element, Time start) { return start + element.units * kMusicUnit; }

}  // namespace hv
