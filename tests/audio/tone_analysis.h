// The analyser of captured sound: reads a WAV file (or takes raw samples),
// cuts it into silences and steady tones, measures each tone's frequency and
// length, and compares a list of segments with the one a program should
// have played. Made for square waves with silent gaps, such as the game's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hv::audio {

// Mono samples at a rate; the first channel where the source has several.
struct Wave {
  int rate = 48000;
  std::vector<std::int16_t> samples;

  double milliseconds() const { return rate > 0 ? static_cast<double>(samples.size()) * 1000.0 / rate : 0.0; }
};

// Reads a PCM WAV file of 8, 16, 24 or 32-bit integer samples. Sizes of 0 in
// the header (a file whose writer never finished it) mean "up to the end".
// Throws std::runtime_error when the file cannot be read as such.
Wave readWav(const std::filesystem::path& path);
// Writes a wave as a 16-bit mono PCM WAV file.
void writeWav(const std::filesystem::path& path, const Wave& wave);

// One stretch of sound: a silence (frequencyHz 0) or a steady tone.
struct Segment {
  double startMs = 0;
  double lengthMs = 0;
  double frequencyHz = 0;
  bool tone() const { return frequencyHz > 0; }
};

struct AnalysisOptions {
  // A silence: at least this long with every sample within `silenceLevel`
  // times the peak of zero. A square wave is never near zero for more than
  // a sample or two (where its ends are faded), so even a gap of a fraction
  // of a millisecond between two tones is found.
  double minSilenceMs = 0.25;
  double silenceLevel = 0.05;
};

// The segments of a wave in order. Leading and trailing silence are kept;
// a tone followed directly by another is split where its half period
// changes. A stretch too short to hold a steady tone (under three
// crossings) is a tone of frequency -1.
std::vector<Segment> segments(const Wave& wave, const AnalysisOptions& options = {});

// The same without the silence before the first tone and after the last.
std::vector<Segment> trimmed(const std::vector<Segment>& segments);

// The tones only.
std::vector<Segment> tones(const std::vector<Segment>& segments);

// What a program should have played: a frequency (0 for a silence) for a length.
struct Expected {
  double frequencyHz;
  double lengthMs;
};

// How a list of segments matches the expected one, segment by segment.
struct Match {
  bool countMatches = false;
  std::size_t measured = 0;
  std::size_t expected = 0;
  double worstLengthMs = 0;        // the largest length error of any segment
  double worstStartMs = 0;         // the largest error of a start, measured from the first segment
  double worstFrequencyHz = 0;     // the largest frequency error of a tone
  double worstOfTolerance = 0;     // the largest length error as a share of its tolerance
  std::size_t outOfTolerance = 0;  // segments whose length or frequency is off by more than allowed
  std::string report;              // one line per segment that is off, or the count problem
  bool ok() const { return countMatches && outOfTolerance == 0; }
};

// Compares segment lengths (within the larger of `lengthToleranceMs` and a
// quarter of the tone's period, where `quarterPeriod` is set) and tone
// frequencies (within `frequencyToleranceHz`); starts are reported, not judged.
Match compare(const std::vector<Segment>& measured, const std::vector<Expected>& expected, double lengthToleranceMs,
              double frequencyToleranceHz, bool quarterPeriod = false);

// The segments as text, one "start length frequency" line each.
std::string describe(const std::vector<Segment>& segments);

}  // namespace hv::audio
