// The page's clock, read from the page's platform object.
#include "web/web_clock.h"

#include <emscripten/emscripten.h>

#include <cmath>

// clang-format off
EM_JS(double, hv_clock_now, (), {
  return Module.platform.now();
});
// clang-format on

namespace hv {

// Nanoseconds since the page's time origin: whole, and exact in a double for months.
Time WebClock::now() const { return Time{Duration{std::llround(hv_clock_now())}}; }

}  // namespace hv
