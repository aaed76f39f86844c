// A private sound server for the end-to-end tests: a PulseAudio daemon with
// one null sink (no hardware, no D-Bus, its own folder and socket), and an
// ALSA configuration whose "default" PCM plays into it. A test hands the
// configuration to the program and may then stop or kill the server under it.
#pragma once

#include <filesystem>
#include <string>

#include "pty_session.h"

namespace hv::e2e {

class SoundServer {
 public:
  // Starts the daemon and waits until it answers on its socket; ready() tells.
  SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;
  // Kills the daemon and removes its folder.
  ~SoundServer();

  // Whether the daemon answers; why not, if it does not.
  bool ready() const { return ready_; }
  const std::string& problem() const { return problem_; }
  // The environment entry that sends the program's sound to this server.
  std::string alsaConfiguration() const { return "ALSA_CONFIG_PATH=" + (dir_.path() / "asound.conf").string(); }

  // Stops the daemon (SIGSTOP): it keeps its socket and never answers.
  void freeze();
  // Kills the daemon (SIGKILL), as a crash would.
  void kill();

 private:
  TempDir dir_;
  int pid_ = -1;
  bool ready_ = false;
  std::string problem_;
};

}  // namespace hv::e2e
