// The program's audio output: the audio thread of PcmOutput over ALSA's
// "default" PCM. libasound is not linked: it is loaded (dlopen) when the
// device first opens and unloaded, with ALSA's global configuration and the
// plugins it loaded, when the device closes after its idle seconds, so a game
// waiting at a prompt holds no sound library. Built only with ALSA.
#pragma once

#ifdef HIDDENVERSE_HAVE_ALSA

#include "terminal/pcm_output.h"

namespace hv {

// The shared object loaded for ALSA; packaging must depend on it by hand.
inline constexpr const char* kAlsaLibrary = "libasound.so.2";

class AlsaOutput final : public PcmOutput {
 public:
  AlsaOutput();
};

}  // namespace hv

#endif  // HIDDENVERSE_HAVE_ALSA
