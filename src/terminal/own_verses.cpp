// Reading the verse file the player names: the whole file into memory (at
// most 4 MiB), then the core's reader over its bytes.
#include "terminal/own_verses.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace hv {
namespace {

// Closes a descriptor at the end of the scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The reason for a file of more than `largest` bytes.
std::string tooLarge(std::size_t largest) {
  const std::string most = largest % (1024 * 1024) == 0 ? std::to_string(largest / (1024 * 1024)) + " MiB"
                                                        : std::to_string(largest) + " bytes";
  return std::string(std::strerror(EFBIG)) + " (at most " + most + ")";
}

}  // namespace

FileBytes readRegularFile(const std::string& path, std::size_t largest) {
  FileBytes file;
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    file.error = std::strerror(errno);
    return file;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) {
    file.error = std::strerror(errno);
    return file;
  }
  if (!S_ISREG(status.st_mode)) {
    file.error = "Bad file mode (not a regular file)";
    return file;
  }
  if (status.st_size > 0 && static_cast<std::uintmax_t>(status.st_size) > largest) {
    file.error = tooLarge(largest);
    return file;
  }
  // The size is a hint: a file that grows meanwhile is read up to one byte
  // past the largest, which is enough to refuse it.
  file.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == file.bytes.size()) file.bytes.resize(std::min(largest + 1, file.bytes.size() * 2));
    const ssize_t count = ::read(fd.get(), file.bytes.data() + filled, file.bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      file.error = std::strerror(errno);
      file.bytes.clear();
      return file;
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
    if (filled > largest) {
      file.error = tooLarge(largest);
      file.bytes.clear();
      return file;
    }
  }
  file.bytes.resize(filled);
  return file;
}

OwnVerses readOwnVerses(const std::string& path) {
  OwnVerses own;
  const std::string name = printableFileName(path);
  FileBytes file = readRegularFile(path, kLargestVerseFile);
  if (!file.error.empty()) {
    own.refusal = "hiddenverse: " + name + ": " + file.error + "\n";
    return own;
  }
  own.reading = readVerseFile(file.bytes);
  if (!own.reading.ok()) own.refusal = describeFaults(name, own.reading);
  return own;
}

std::string printableFileName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F || c1) {
      const std::size_t count = c1 ? 2 : 1;
      for (std::size_t k = 0; k < count; ++k) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(name[i + k]));
        shown += escaped;
      }
      i += count - 1;
    } else {
      shown += name[i];
    }
  }
  return shown;
}

}  // namespace hv
