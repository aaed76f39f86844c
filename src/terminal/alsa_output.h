// The ALSA output of the sound player (sound_process.h): the audio thread of
// PcmOutput over ALSA's "default" PCM, in the player's process. libasound is
// not linked: it is loaded (dlopen) when the device first opens and unloaded,
// with ALSA's global configuration and the plugins it loaded, when the
// device closes after its idle seconds; the player exits soon after, taking
// with it what a plugin leaves mapped (libpulse stays for good once loaded),
// so a game waiting at a prompt holds no sound library. Built only with ALSA.
#pragma once

#ifdef HIDDENVERSE_HAVE_ALSA

#include "terminal/pcm_output.h"
#include "terminal/sound_process.h"

namespace hv {

// The shared object loaded for ALSA; packaging must depend on it by hand.
inline constexpr const char* kAlsaLibrary = "libasound.so.2";

class AlsaOutput final : public PcmOutput {
 public:
  AlsaOutput();
};

// The program's sound player: plays what the game sends on `socket` through AlsaOutput.
PlayerEnd playThroughAlsa(int socket);

}  // namespace hv

#endif  // HIDDENVERSE_HAVE_ALSA
