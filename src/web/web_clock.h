// The page's clock: performance.now(), less the lateness of the page timer
// that last woke the program (page/platform.js), so that a timed wait ends
// at its deadline on this clock however late the timer fired. Every
// deadline the game hands the page and every tone it schedules is a time of
// this clock; the page maps it onto the audio clock (page/audio_clock.js).
#pragma once

#include "console/clock.h"

namespace hv {

class WebClock final : public Clock {
 public:
  Time now() const override;
};

}  // namespace hv
