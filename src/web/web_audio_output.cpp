// The page's sound output: two calls of the page's platform object, with
// times in nanoseconds of the page's clock.
#include "web/web_audio_output.h"

#include <emscripten/emscripten.h>

// clang-format off
EM_JS(void, hv_schedule_tone, (int frequencyHz, double startNs, double lengthNs), {
  Module.platform.scheduleTone(frequencyHz, startNs, lengthNs);
});
EM_JS(void, hv_cut_off, (), {
  Module.platform.cutOff();
});
// clang-format on

namespace hv {

void WebAudioOutput::schedule(const SoundElement& element, Time start) {
  if (element.frequencyHz == 0) return;
  const Duration length = element.units * kMusicUnit;
  hv_schedule_tone(element.frequencyHz, static_cast<double>(start.time_since_epoch().count()),
                   static_cast<double>(length.count()));
}

void WebAudioOutput::cutOff() { hv_cut_off(); }

}  // namespace hv
