// A minimal ALSA client, the floor beside which the benchmark measures the
// game's sound: it opens "default" for 48 kHz mono 16-bit samples with the
// game's buffer length, writes the tones and silences it is given as one
// blocking write each (square waves that start on their rising half),
// drains, and closes. It tells its progress on standard output, one line at
// a time, and waits for a line on standard input before it starts and
// before it ends, so whoever runs it can watch it at rest.
//
//   hiddenverse_alsa_floor [--hold-open SECONDS] HZ:MS[,HZ:MS...]
//
// Lines: "READY", "ASKED <steady-clock ns just before the open>",
// "DRAINED", "CLOSED"; "FAILED <reason>" and exit status 1 on an error.
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyMicroseconds = 250000;  // the game's own buffer
constexpr std::int16_t kAmplitude = 9830;

struct Element {
  int frequencyHz;
  double milliseconds;
};

int fail(const char* what, int code) {
  std::printf("FAILED %s: %s\n", what, code < 0 ? snd_strerror(code) : "");
  std::fflush(stdout);
  return 1;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Waits for one line on standard input (or its end).
void awaitLine() {
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
  }
}

std::vector<Element> parseElements(const char* text) {
  std::vector<Element> elements;
  const char* p = text;
  while (*p != '\0') {
    char* end = nullptr;
    const long hz = std::strtol(p, &end, 10);
    if (end == p || *end != ':') return {};
    const double ms = std::strtod(end + 1, &end);
    elements.push_back({static_cast<int>(hz), ms});
    p = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') return {};
  }
  return elements;
}

}  // namespace

int main(int argc, char** argv) {
  double holdSeconds = 0;
  int next = 1;
  if (argc > 2 && std::strcmp(argv[1], "--hold-open") == 0) {
    holdSeconds = std::atof(argv[2]);
    next = 3;
  }
  const std::vector<Element> elements = next < argc ? parseElements(argv[next]) : std::vector<Element>{};
  if (elements.empty()) {
    std::fprintf(stderr, "usage: %s [--hold-open SECONDS] HZ:MS[,HZ:MS...]\n", argv[0]);
    return 2;
  }
  // The samples are made before the start, so the measured part only plays.
  std::vector<std::vector<std::int16_t>> samples;
  for (const Element& e : elements) {
    const auto frames = static_cast<std::size_t>(e.milliseconds * kRate / 1000.0 + 0.5);
    std::vector<std::int16_t> wave(frames, 0);
    for (std::size_t i = 0; e.frequencyHz > 0 && i < frames; ++i) {
      const std::uint64_t halfPeriods = i * 2 * static_cast<std::uint64_t>(e.frequencyHz) / kRate;
      wave[i] = halfPeriods % 2 == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    }
    samples.push_back(std::move(wave));
  }
  say("READY");
  awaitLine();

  say("ASKED " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  snd_pcm_t* pcm = nullptr;
  if (const int rc = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0); rc < 0) return fail("open", rc);
  if (const int rc =
          snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyMicroseconds);
      rc < 0) {
    return fail("set_params", rc);
  }
  for (const auto& wave : samples) {
    std::size_t done = 0;
    while (done < wave.size()) {
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm, wave.data() + done, wave.size() - done);
      if (written < 0) {
        if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) return fail("write", static_cast<int>(written));
        continue;
      }
      done += static_cast<std::size_t>(written);
    }
  }
  snd_pcm_drain(pcm);
  say("DRAINED");
  if (holdSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(holdSeconds));
  snd_pcm_close(pcm);
  say("CLOSED");
  awaitLine();
  return 0;
}
