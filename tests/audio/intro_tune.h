// The intro tune "O3E4G4B4B4B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2" as a
// player hears it: a quarter note is a 437.5 ms tone and 62.5 ms of silence,
// a half note 875 ms and 125 ms. The silence after the last note is trailing
// silence, which a comparison leaves out.
#pragma once

#include <vector>

#include "tone_analysis.h"

namespace hv::audio {

inline std::vector<Expected> introTune() {
  const int notes[] = {659, 784, 988, 988, 988, 880, 1047, 988, 880, 784,
                       880, 988, 784, 659, 784, 880, 740,  659, 587, 659};
  std::vector<Expected> expected;
  for (int n = 0; n < 20; ++n) {
    const bool half = n == 9 || n == 19;
    expected.push_back({static_cast<double>(notes[n]), half ? 875.0 : 437.5});
    if (n < 19) expected.push_back({0, half ? 125.0 : 62.5});
  }
  return expected;
}

}  // namespace hv::audio
