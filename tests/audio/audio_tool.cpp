// The capture and the analyser by hand, for looking into a sound problem:
//
//   hiddenverse_audio capture [-o FOLDER] -- PROGRAM [ARGUMENTS...]
//       runs the program on this terminal with ALSA's "default" captured;
//       FOLDER (default ./capture) gets stream.wav (one file per open of the
//       device: stream.wav, stream.wav.0001, ...) and timeline.wav, what a
//       speaker would have played in real time. Exits with the program's status.
//   hiddenverse_audio segments FILE.wav...
//       lists each file's silences and tones: start, length (ms), frequency.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio_capture.h"
#include "tone_analysis.h"

namespace {

int usage() {
  std::fputs(
      "usage: hiddenverse_audio capture [-o FOLDER] -- PROGRAM [ARGUMENTS...]\n"
      "       hiddenverse_audio segments FILE.wav...\n",
      stderr);
  return 2;
}

int capture(int argc, char** argv) {
  std::filesystem::path folder = "capture";
  int at = 2;
  if (at + 1 < argc && std::strcmp(argv[at], "-o") == 0) {
    folder = argv[at + 1];
    at += 2;
  }
  if (at >= argc || std::strcmp(argv[at], "--") != 0 || at + 1 >= argc) return usage();
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  try {
    hv::audio::AudioCapture session(folder);
    for (const auto& entry : session.environment()) env.push_back(entry);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int pid = fork();
    if (pid == 0) {
      execvpe(argv[at + 1], argv + at + 1, envp.data());
      std::perror(argv[at + 1]);
      _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // What the program handed the device last plays on for up to a buffer's length.
    session.waitForTimeline(hv::audio::Clock::now() + std::chrono::milliseconds(300), std::chrono::seconds(5));
    session.stopRecorder();
    hv::audio::writeWav(session.folder() / "timeline.wav", session.timeline());
    for (const auto& file : session.streamFiles()) std::fprintf(stderr, "wrote %s\n", file.c_str());
    std::fprintf(stderr, "wrote %s\n", (session.folder() / "timeline.wav").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hiddenverse_audio: %s\n", error.what());
    return 1;
  }
}

int listSegments(int argc, char** argv) {
  if (argc < 3) return usage();
  int status = 0;
  for (int n = 2; n < argc; ++n) {
    try {
      const hv::audio::Wave wave = hv::audio::readWav(argv[n]);
      std::printf("%s: %.2f ms at %d Hz\n%s", argv[n], wave.milliseconds(), wave.rate,
                  hv::audio::describe(hv::audio::segments(wave)).c_str());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "hiddenverse_audio: %s\n", error.what());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "capture") == 0) return capture(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "segments") == 0) return listSegments(argc, argv);
  return usage();
}
