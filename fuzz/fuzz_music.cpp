// Fuzz target of the music notation: random tunes from a random octave. A
// tune read whole leaves the octave in 0 to 6, sounds only frequencies of the
// seven octaves and has elements of at least one music unit; a tune refused
// leaves the octave as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/music.h"
#include "fuzz_check.h"

using hv::fuzz::check;

// Reads one tune from the octave its first byte chooses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int start = input.ConsumeIntegralInRange(0, 6);
  const std::string notation = input.ConsumeRemainingBytesAsString();
  int octave = start;
  const auto elements = hv::parseMusic(notation, octave);
  if (!elements) {
    check(octave == start);
    return 0;
  }
  check(octave >= 0 && octave <= 6);
  const int lowest = hv::noteFrequency(0, 0);
  const int highest = hv::noteFrequency(6, 11);
  for (const hv::SoundElement& element : *elements) {
    check(element.frequencyHz == 0 || (element.frequencyHz >= lowest && element.frequencyHz <= highest));
    check(element.units >= 1);
  }
  return 0;
}
