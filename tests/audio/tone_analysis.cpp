// The analyser of captured sound. Silences are runs of near-zero samples;
// between them, the zero crossings of the wave are grouped while the half
// period stays the same, and a least-squares line through each group's
// crossings gives its frequency. Where one tone follows another without a
// gap, the edge is placed by the generator's rule that every tone starts on
// its rising half period.
#include "tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hv::audio {

namespace {

std::uint32_t little32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t little16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// One zero crossing: where it lies, in samples, and which way the wave went.
struct Crossing {
  double at;
  bool rising;
};

// The crossings of samples [from, to), with hysteresis at +-level so that
// noise and the fades at a tone's ends never count as a crossing.
std::vector<Crossing> crossings(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, double level) {
  std::vector<Crossing> found;
  int state = 0;
  std::size_t lastOfState = from;
  for (std::size_t i = from; i < to; ++i) {
    const int sign = s[i] > level ? 1 : (s[i] < -level ? -1 : 0);
    if (sign == 0) continue;
    if (state != 0 && sign != state) {
      // The zero lies between the last sample of the old sign and this one.
      double at = static_cast<double>(i);
      for (std::size_t k = lastOfState; k < i; ++k) {
        const double a = s[k];
        const double b = s[k + 1];
        if ((a > 0) != (b > 0) || a == 0) {
          at = a == b ? static_cast<double>(k) : static_cast<double>(k) + a / (a - b);
          break;
        }
      }
      found.push_back({at, sign > 0});
    }
    state = sign;
    lastOfState = i;
  }
  return found;
}

// A straight line through crossing positions against their index: the half period is its slope.
struct Line {
  double offset;
  double slope;
};

Line fit(const std::vector<Crossing>& c, std::size_t first, std::size_t last) {
  const double n = static_cast<double>(last - first + 1);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t k = first; k <= last; ++k) {
    const double x = static_cast<double>(k - first);
    sx += x;
    sy += c[k].at;
    sxx += x * x;
    sxy += x * c[k].at;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return {(sy - slope * sx) / n, slope};
}

// Whether an interval belongs to a run of intervals of mean `mean`.
bool fits(double interval, double mean) { return std::abs(interval - mean) <= std::max(1.5, 0.03 * mean); }

// Splits the sound of samples [from, to) into tones; appends them to `out`.
void splitTones(const Wave& wave, std::size_t from, std::size_t to, double level, std::vector<Segment>& out) {
  const double msPerSample = 1000.0 / wave.rate;
  const std::vector<Crossing> c = crossings(wave.samples, from, to, level);
  struct Group {
    std::size_t first, last;  // indexes into c
  };
  std::vector<Group> groups;
  if (c.size() >= 3) {
    Group current{0, 1};
    for (std::size_t j = 2; j < c.size(); ++j) {
      const double mean =
          (c[current.last].at - c[current.first].at) / static_cast<double>(current.last - current.first);
      const double interval = c[j].at - c[j - 1].at;
      if (fits(interval, mean)) {
        current.last = j;
        continue;
      }
      // One odd interval followed by ones that fit again is noise, not a new tone.
      if (j + 1 < c.size() && fits(c[j + 1].at - c[j].at, mean) && current.last - current.first >= 2) {
        current.last = j;
        continue;
      }
      groups.push_back(current);
      // The interval that broke the run is the edge itself; the new tone's run starts after it.
      current = Group{j, j};
      if (j + 1 < c.size()) current.last = ++j;
    }
    groups.push_back(current);
  }
  // Groups of a single interval (a blip between two tones) are not tones.
  std::vector<Group> steady;
  for (const Group& g : groups) {
    if (g.last - g.first >= 2) steady.push_back(g);
  }
  if (steady.empty()) {
    out.push_back({static_cast<double>(from) * msPerSample, static_cast<double>(to - from) * msPerSample, -1.0});
    return;
  }
  double start = static_cast<double>(from);
  for (std::size_t g = 0; g < steady.size(); ++g) {
    const Line line = fit(c, steady[g].first, steady[g].last);
    double end = static_cast<double>(to);
    if (g + 1 < steady.size()) {
      // The next tone began on its rising half: at its first crossing when
      // that one rises, one half period before it when it falls.
      const Group& next = steady[g + 1];
      const Line nextLine = fit(c, next.first, next.last);
      const double firstAt = nextLine.offset;
      end = c[next.first].rising ? firstAt : firstAt - nextLine.slope;
      end = std::clamp(end, c[steady[g].last].at, c[next.first].at);
    }
    out.push_back({start * msPerSample, (end - start) * msPerSample, wave.rate / (2.0 * line.slope)});
    start = end;
  }
}

}  // namespace

Wave readWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    throw std::runtime_error(path.string() + " is not a WAV file");
  }
  Wave wave;
  int channels = 0;
  int bits = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* head = bytes.data() + at;
    std::size_t size = little32(head + 4);
    const std::size_t body = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
      const std::uint16_t format = little16(bytes.data() + body);
      channels = little16(bytes.data() + body + 2);
      wave.rate = static_cast<int>(little32(bytes.data() + body + 4));
      bits = little16(bytes.data() + body + 14);
      if (format != 1 && format != 0xFFFE) throw std::runtime_error(path.string() + ": not integer PCM");
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (channels <= 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        throw std::runtime_error(path.string() + ": no usable format before the data");
      }
      if (size == 0 || size == 0xFFFFFFFFu || body + size > bytes.size()) size = bytes.size() - body;
      const std::size_t frameBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
      const std::size_t frames = size / frameBytes;
      wave.samples.reserve(frames);
      for (std::size_t f = 0; f < frames; ++f) {
        const unsigned char* p = bytes.data() + body + f * frameBytes;
        std::int32_t v = 0;
        switch (bits) {
          case 8: v = (p[0] - 128) << 8; break;
          case 16: v = static_cast<std::int16_t>(little16(p)); break;
          case 24: v = static_cast<std::int32_t>(little32(p) << 8 & 0xFFFFFF00u) >> 16; break;
          default: v = static_cast<std::int32_t>(little32(p)) >> 16; break;
        }
        wave.samples.push_back(static_cast<std::int16_t>(v));
      }
      return wave;
    }
    at = body + size + (size & 1);
  }
  if (channels > 0) return wave;  // a header without data: nothing was played
  throw std::runtime_error(path.string() + ": no data");
}

void writeWav(const std::filesystem::path& path, const Wave& wave) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out.put(static_cast<char>(v >> (8 * b) & 0xFF));
  };
  auto put16 = [&](std::uint16_t v) {
    for (int b = 0; b < 2; ++b) out.put(static_cast<char>(v >> (8 * b) & 0xFF));
  };
  const auto bytes = static_cast<std::uint32_t>(wave.samples.size() * 2);
  out.write("RIFF", 4);
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<std::uint32_t>(wave.rate));
  put32(static_cast<std::uint32_t>(wave.rate) * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(bytes);
  for (const std::int16_t v : wave.samples) put16(static_cast<std::uint16_t>(v));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<Segment> segments(const Wave& wave, const AnalysisOptions& options) {
  std::vector<Segment> out;
  const auto& s = wave.samples;
  if (s.empty()) return out;
  int peak = 0;
  for (const std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  const double msPerSample = 1000.0 / wave.rate;
  if (peak == 0) {
    out.push_back({0, static_cast<double>(s.size()) * msPerSample, 0});
    return out;
  }
  const double level = options.silenceLevel * peak;
  const auto minRun = static_cast<std::size_t>(std::ceil(options.minSilenceMs * wave.rate / 1000.0));
  std::size_t soundFrom = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::abs(static_cast<int>(s[i])) > level) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && std::abs(static_cast<int>(s[j])) <= level) ++j;
    if (j - i >= minRun || i == 0 || j == s.size()) {
      if (i > soundFrom) splitTones(wave, soundFrom, i, level, out);
      out.push_back({static_cast<double>(i) * msPerSample, static_cast<double>(j - i) * msPerSample, 0});
      soundFrom = j;
    }
    i = j;
  }
  if (soundFrom < s.size()) splitTones(wave, soundFrom, s.size(), level, out);
  return out;
}

std::vector<Segment> trimmed(const std::vector<Segment>& all) {
  auto first = std::find_if(all.begin(), all.end(), [](const Segment& x) { return x.frequencyHz != 0; });
  auto last = std::find_if(all.rbegin(), all.rend(), [](const Segment& x) { return x.frequencyHz != 0; });
  if (first == all.end()) return {};
  return std::vector<Segment>(first, last.base());
}

std::vector<Segment> tones(const std::vector<Segment>& all) {
  std::vector<Segment> result;
  std::copy_if(all.begin(), all.end(), std::back_inserter(result), [](const Segment& x) { return x.frequencyHz != 0; });
  return result;
}

Match compare(const std::vector<Segment>& measured, const std::vector<Expected>& expected, double lengthToleranceMs,
              double frequencyToleranceHz, bool quarterPeriod) {
  Match m;
  m.measured = measured.size();
  m.expected = expected.size();
  m.countMatches = measured.size() == expected.size();
  if (!m.countMatches) {
    m.report =
        std::to_string(measured.size()) + " segments measured, " + std::to_string(expected.size()) + " expected\n";
  }
  const std::size_t n = std::min(measured.size(), expected.size());
  double expectedStart = 0;
  char line[160];
  for (std::size_t k = 0; k < n; ++k) {
    const Segment& got = measured[k];
    const Expected& want = expected[k];
    double tolerance = lengthToleranceMs;
    if (quarterPeriod && want.frequencyHz > 0) tolerance = std::max(tolerance, 1000.0 / want.frequencyHz / 4.0);
    const double lengthError = std::abs(got.lengthMs - want.lengthMs);
    const double frequencyError =
        want.frequencyHz > 0 ? std::abs(got.frequencyHz - want.frequencyHz) : (got.frequencyHz != 0 ? 1e9 : 0.0);
    m.worstLengthMs = std::max(m.worstLengthMs, lengthError);
    m.worstOfTolerance = std::max(m.worstOfTolerance, lengthError / tolerance);
    if (want.frequencyHz > 0) m.worstFrequencyHz = std::max(m.worstFrequencyHz, frequencyError);
    m.worstStartMs = std::max(m.worstStartMs, std::abs((got.startMs - measured[0].startMs) - expectedStart));
    if (lengthError > tolerance || frequencyError > frequencyToleranceHz) {
      ++m.outOfTolerance;
      std::snprintf(line, sizeof line, "segment %zu: %.2f Hz for %.2f ms, expected %.2f Hz for %.2f ms\n", k + 1,
                    got.frequencyHz, got.lengthMs, want.frequencyHz, want.lengthMs);
      m.report += line;
    }
    expectedStart += want.lengthMs;
  }
  return m;
}

std::string describe(const std::vector<Segment>& all) {
  std::string text;
  char line[96];
  for (const Segment& x : all) {
    if (x.frequencyHz == 0) {
      std::snprintf(line, sizeof line, "%10.2f %9.2f   silence\n", x.startMs, x.lengthMs);
    } else if (x.frequencyHz < 0) {
      std::snprintf(line, sizeof line, "%10.2f %9.2f   (no steady tone)\n", x.startMs, x.lengthMs);
    } else {
      std::snprintf(line, sizeof line, "%10.2f %9.2f %9.2f Hz\n", x.startMs, x.lengthMs, x.frequencyHz);
    }
    text += line;
  }
  return text;
}

}  // namespace hv::audio
