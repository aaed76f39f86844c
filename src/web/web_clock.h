// The page's clock: performance.now(), the one clock of the page. Every
// deadline the game hands the page and every tone it schedules is a time
// of this clock, so the page needs no conversion but the one to the audio
// clock (page/tones.js).
#pragma once

#include <emscripten/emscripten.h>

#include <cmath>

#include "console/clock.h"

namespace hv {

class WebClock final : public Clock {
 public:
  Time now() const override {
    // performance.now() in milliseconds since the page's time origin.
    return Time{Duration{std::llround(emscripten_get_now() * 1e6)}};
  }
};

}  // namespace hv
