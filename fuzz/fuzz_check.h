// What every fuzz target does when one of its invariants fails: stop the run,
// so libFuzzer reports the input.
#pragma once

#include <cstdlib>

namespace hv::fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace hv::fuzz
