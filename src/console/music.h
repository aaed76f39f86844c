// The music notation of the game's tunes and the arithmetic of lengths and
// frequencies. Pure: a tune becomes a list of elements without any clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hv {

// One element of the sound queue: a tone at a frequency, or a silence (frequency 0).
struct SoundElement {
  int frequencyHz = 0;      // 0 for a silence
  std::uint32_t units = 0;  // length in music units of 1/400 s
  friend bool operator==(const SoundElement&, const SoundElement&) = default;
};

inline constexpr int kTempo = 120;
inline constexpr int kDefaultNoteLength = 4;

// The frequency of a note: `semitone` 0 (C) to 11 (B) of `octave` 0 to 6.
int noteFrequency(int octave, int semitone);
// The tone and silence parts of a note of length number `length` (1 to 64) at `tempo`.
struct NoteParts {
  std::uint32_t toneUnits;
  std::uint32_t silenceUnits;
};
NoteParts noteParts(int tempo, int length);
// `value` rounded to the nearest whole number, halves away from zero, as
// std::round does (done here, so the program needs no maths library).
double roundHalfAway(double value);
// The length of a playTone call in music units: ticks x 22, rounded, cut to 65535.
std::uint32_t toneUnits(double durationTicks);

// Reads a tune. `octave` is the octave in force before it and is updated as
// the tune sets it. Nothing, and `octave` untouched, when the tune breaks the notation.
std::optional<std::vector<SoundElement>> parseMusic(std::string_view notation, int& octave);

}  // namespace hv
