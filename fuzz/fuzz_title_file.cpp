// Fuzz target of the title-file reader: random bytes are written to a
// temporary file (made once per process, rewritten for every input) and read
// line by line. No line holds a zero byte, the lines together hold no more
// bytes than the file, and reading never fails.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/title_file.h"

namespace {

// Stops the run with a report when an invariant fails.
void check(bool holds) {
  if (!holds) std::abort();
}

// The temporary file of this process, removed when the process ends.
class TemporaryFile {
 public:
  // Makes the file in the temporary folder.
  TemporaryFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hiddenverse-fuzz-XXXXXX").string();
    fd_ = mkstemp(pattern.data());
    check(fd_ >= 0);
    name_ = pattern;
  }
  // Closes and removes the file.
  ~TemporaryFile() {
    ::close(fd_);
    ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Replaces the file's content with `size` bytes from `data`.
  void rewrite(const std::uint8_t* data, std::size_t size) {
    check(::ftruncate(fd_, 0) == 0);
    std::size_t written = 0;
    while (written < size) {
      const ssize_t count = ::pwrite(fd_, data + written, size - written, static_cast<off_t>(written));
      check(count > 0);
      written += static_cast<std::size_t>(count);
    }
  }
  // The file's path.
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace

// Writes one input to the file and reads it back line by line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TemporaryFile file;
  file.rewrite(data, size);
  hv::TitleFile title;
  check(title.open(file.name()));
  std::size_t total = 0;
  std::string line;
  for (;;) {
    const hv::TitleFile::Status status = title.readLine(line);
    check(status != hv::TitleFile::Status::Error);
    if (status == hv::TitleFile::Status::EndOfFile) break;
    check(line.find('\0') == std::string::npos);
    total += line.size();
    check(total <= size);
  }
  check(line.empty());
  return 0;
}
