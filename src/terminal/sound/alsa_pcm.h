// The program's sound player over ALSA's "default" PCM, in the player's own
// process (sound_process.h forks it). libasound is not linked: it is loaded
// (dlopen) when the device first opens and unloaded, with ALSA's global
// configuration and the plugins it loaded, when the device closes after its
// idle seconds; the player exits soon after, taking with it what a plugin
// leaves mapped (libpulse stays for good once loaded), so a game waiting at
// a prompt holds no sound library. Built only with ALSA.
#pragma once

#ifdef HIDDENVERSE_HAVE_ALSA

#include "terminal/sound/sound_messages.h"

namespace hv {

// The shared object loaded for ALSA; packaging must depend on it by hand.
inline constexpr const char* kAlsaLibrary = "libasound.so.2";

// The program's sound player: plays what the game sends on `socket` through ALSA.
PlayerEnd playThroughAlsa(int socket);

}  // namespace hv

#endif  // HIDDENVERSE_HAVE_ALSA
