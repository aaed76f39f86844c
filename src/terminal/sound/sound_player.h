// The sound player: the work of the child process the game forks to sound
// its tones. One loop, one thread: it blocks in poll() on its socket and, while
// the device is full, on the device's own descriptors too, and writes the
// samples of what it was sent as the device takes them. The device opens at
// the first element, closes again a couple of idle seconds after its last
// write, and a cut-off drops what it holds (it never drains). A device that
// fails ends the player at once; so does the game's end of the socket
// closing. The player exits on its own once nothing has been scheduled for
// its idle time after the end of the last element it was sent.
#pragma once

#include <chrono>

#include "console/clock.h"
#include "terminal/sound/pcm_device.h"
#include "terminal/sound/sound_messages.h"

namespace hv {

struct PlayerTiming {
  Duration idleClose = std::chrono::seconds(2);  // from the last write to the device's close
  Duration idleExit = kPlayerIdleExit;           // from the last element's end to the player's exit
};

// Plays what the game sends on `socket` through `device`, by `clock` (the
// game's, CLOCK_MONOTONIC in the program), until the game closes its end,
// the device fails, or the player has been idle long enough.
PlayerEnd runSoundPlayer(int socket, PcmDevice& device, const Clock& clock, PlayerTiming timing = {});

}  // namespace hv
