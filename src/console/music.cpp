// The music notation of the game's tunes: octave elements, notes with an
// optional sharp and length number, and the arithmetic that turns them into
// tone and silence elements of whole music units at whole hertz.
#include "console/music.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace hv {

namespace {

// Octave 6 from C to B, in whole hertz.
constexpr std::array<int, 12> kOctave6 = {4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};

constexpr int kTopOctave = 6;
constexpr int kLongestLengthNumber = 64;
// A whole note at a tempo of one quarter note a minute: 4 minutes of 400 units a second.
constexpr std::uint32_t kWholeNoteUnitsAtTempoOne = 96000;
constexpr std::uint32_t kLongestTone = 65535;

// The semitone of a note letter A to G within its octave.
int letterSemitone(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int noteFrequency(int octave, int semitone) {
  const int shift = kTopOctave - octave;
  const int top = kOctave6[static_cast<std::size_t>(semitone)];
  if (shift == 0) return top;
  // Divide by 2^shift, a half rounded up.
  return (top + (1 << (shift - 1))) >> shift;
}

NoteParts noteParts(int tempo, int length) {
  const std::uint32_t n = kWholeNoteUnitsAtTempoOne / static_cast<std::uint32_t>(tempo * length);
  std::uint32_t tone = 7 * n / 8;
  if (tone < 1) tone = 1;
  return NoteParts{tone, n / 8};
}

double roundHalfAway(double value) {
  // From 2^52 up every double is whole; the test is false for NaN too.
  if (!(value > -4503599627370496.0 && value < 4503599627370496.0)) return value;
  const double whole = static_cast<double>(static_cast<long long>(value));
  // Exact: both have the same sign and the whole part takes no more bits.
  const double fraction = value - whole;
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  // A zero keeps its sign, as std::round keeps it.
  return whole == 0 ? std::copysign(0.0, value) : whole;
}

std::uint32_t toneUnits(double durationTicks) {
  const double units = roundHalfAway(durationTicks * 22.0);
  if (units >= static_cast<double>(kLongestTone)) return kLongestTone;
  return static_cast<std::uint32_t>(units);
}

std::optional<std::vector<SoundElement>> parseMusic(std::string_view notation, int& octave) {
  std::vector<SoundElement> elements;
  int current = octave;
  std::size_t i = 0;
  while (i < notation.size()) {
    const char c = notation[i++];
    if (c == 'O') {
      if (i >= notation.size() || !isDigit(notation[i]) || notation[i] - '0' > kTopOctave) return std::nullopt;
      current = notation[i++] - '0';
      continue;
    }
    int semitone = letterSemitone(c);
    if (semitone < 0) return std::nullopt;
    if (i < notation.size() && notation[i] == '+') {
      if (c == 'B' || c == 'E') return std::nullopt;
      ++semitone;
      ++i;
    }
    int length = 0;
    while (i < notation.size() && isDigit(notation[i])) {
      length = length * 10 + (notation[i++] - '0');
      if (length > kLongestLengthNumber) return std::nullopt;
    }
    if (length == 0) length = kDefaultNoteLength;
    const NoteParts parts = noteParts(kTempo, length);
    elements.push_back(SoundElement{noteFrequency(current, semitone), parts.toneUnits});
    if (parts.silenceUnits > 0) elements.push_back(SoundElement{0, parts.silenceUnits});
  }
  octave = current;
  return elements;
}

}  // namespace hv
