// The page's sound output: each tone the schedule hands over becomes a
// square-wave tone on the WebAudio clock (page/tones.js), starting and
// stopping at its scheduled times; silences need nothing. Where the page
// has no audio the tones are dropped and the schedule keeps the timing.
#pragma once

#include "console/audio_output.h"

namespace hv {

class WebAudioOutput final : public AudioOutput {
 public:
  void schedule(const SoundElement& element, Time start) override;
  void cutOff() override;
};

}  // namespace hv
