#include "terminal/system/program_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "terminal/system/features.h"

namespace hv::system {

namespace {

// Whether `file` is a regular file this process may execute.
bool isProgram(const std::filesystem::path& file) {
  struct stat status;
  return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// The file's absolute path with every link resolved; nothing where it cannot be had.
std::optional<std::filesystem::path> resolved(const std::filesystem::path& file) {
  char* real = ::realpath(file.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::filesystem::path path(real);
  std::free(real);
  return path;
}

// PATH, or the system's default search path where it is not set.
std::string searchPathOfProcess() {
  if (const char* path = std::getenv("PATH")) return path;
  const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
  if (length == 0) return "/bin:/usr/bin";
  std::string path(length, '\0');
  ::confstr(_CS_PATH, path.data(), length);
  path.resize(length - 1);
  return path;
}

}  // namespace

std::optional<std::filesystem::path> programFromArgv0(std::string_view argv0, const std::filesystem::path& cwd,
                                                      std::string_view searchPath) {
  if (argv0.empty()) return std::nullopt;
  if (argv0.find('/') != std::string_view::npos) {
    const std::filesystem::path file = cwd / std::filesystem::path(argv0);
    return isProgram(file) ? resolved(file) : std::nullopt;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = searchPath.find(':', start);
    const std::string_view folder = searchPath.substr(start, colon == std::string_view::npos ? colon : colon - start);
    // An empty folder is the current one (cwd / "" is cwd), a relative one is taken from it.
    const std::filesystem::path file = cwd / std::filesystem::path(folder) / std::filesystem::path(argv0);
    if (isProgram(file)) return resolved(file);
    if (colon == std::string_view::npos) return std::nullopt;
    start = colon + 1;
  }
}

std::optional<std::filesystem::path> programPath(const char* argv0) {
#if HIDDENVERSE_HAVE_PROC_SELF
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
    return std::filesystem::path(std::string(path, static_cast<std::size_t>(length)));
  }
#endif
  if (argv0 == nullptr) return std::nullopt;
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return programFromArgv0(argv0, cwd, searchPathOfProcess());
}

}  // namespace hv::system
