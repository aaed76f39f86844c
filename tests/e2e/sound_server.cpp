// The private sound server: pulseaudio started with its own HOME and runtime
// folder, a null sink at the game's rate and an anonymous native socket; the
// wait for it to answer tries to connect every 20 ms up to a generous limit.
#include "sound_server.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace hv::e2e {

namespace {

// Whether a Unix socket at `path` accepts a connection.
bool accepts(const std::filesystem::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

SoundServer::SoundServer() {
  const std::filesystem::path socketPath = dir_.path() / "native";
  dir_.writeFile("asound.conf", "pcm.!default { type pulse server \"unix:" + socketPath.string() +
                                    "\" }\nctl.!default { type pulse server \"unix:" + socketPath.string() + "\" }\n");
  const std::string home = "HOME=" + dir_.path().string();
  const std::string runtime = "XDG_RUNTIME_DIR=" + dir_.path().string();
  const std::string log = (dir_.path() / "pulse.log").string();
  const std::string sink = "module-null-sink sink_name=hv rate=48000 channels=1 format=s16le";
  const std::string native = "module-native-protocol-unix socket=" + socketPath.string() + " auth-anonymous=1";
  pid_ = fork();
  if (pid_ == 0) {
    // The server ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int devNull = open("/dev/null", O_RDONLY);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(devNull, STDIN_FILENO);
    dup2(logFd, STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // clang-format off
    const char* argv[] = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                          "--disable-shm=yes", "--realtime=no", "--high-priority=no", "-F", "/dev/null",
                          "-L", sink.c_str(), "-L", native.c_str(), nullptr};
    // clang-format on
    const char* envp[] = {home.c_str(), runtime.c_str(), "PATH=/usr/bin:/bin", nullptr};
    execvpe(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    _exit(127);
  }
  if (pid_ < 0) {
    problem_ = "fork failed";
    return;
  }
  // Generous: a loaded machine may take seconds to start it.
  for (int attempt = 0; attempt < 1500; ++attempt) {
    if (accepts(socketPath)) {
      ready_ = true;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        problem_ = "pulseaudio is not installed (Debian: pulseaudio, pulseaudio-utils, libasound2-plugins)";
      } else {
        std::ifstream in(log);
        problem_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        problem_ = "pulseaudio ended at start-up:\n" + problem_;
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  problem_ = "pulseaudio did not answer within 30 s";
}

SoundServer::~SoundServer() { kill(); }

void SoundServer::freeze() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void SoundServer::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace hv::e2e
