// The title-file reader: reads the file in blocks of 4 KiB, from the file
// system or from the files a platform holds in memory, and cuts it into
// lines. A carriage return ends a line and takes a line feed right after it
// (even one at the start of the next block) into the line end. A lone line
// feed stays in the line, and so does a carriage return right after it. Zero
// bytes are dropped as if they were not there. A line that grows past
// kLongestKept loses whole rows at its front, down to its last kKeptRows.
#include "console/title_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace hv {
namespace {

const char* const kFileNotFound = "File not found";

}  // namespace

TitleFile::TitleFile(std::function<bool()> interrupted) : interrupted_(std::move(interrupted)) {}

// Closes the file if it is still open.
TitleFile::~TitleFile() { close(); }

// Opens `name` for reading. The open never blocks (a FIFO without a writer
// would hold it), and anything but a regular file is refused before a read:
// a device or a FIFO could give bytes forever or never.
bool TitleFile::open(const std::string& name) {
  close();
  error_.clear();
  if (memory_ != nullptr) return openHeld(name);
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    error_ = errno == ENOENT ? kFileNotFound : std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    error_ = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "Bad file mode";
    close();
    return false;
  }
  // O_NONBLOCK stays: reads of a regular file do not heed it.
  return true;
}

bool TitleFile::openHeld(const std::string& name) {
  const auto file = memory_->find(name);
  if (file == memory_->end()) {
    error_ = kFileNotFound;
    return false;
  }
  held_ = file->second;
  heldOpen_ = true;
  return true;
}

// Reads the next line by the line rules; EndOfFile when no characters are left.
TitleFile::Status TitleFile::readLine(std::string& line) {
  line.clear();
  dropped_ = 0;
  lineLength_ = 0;
  if (!isOpen()) {
    if (error_.empty()) error_ = std::strerror(EBADF);
    return Status::Error;
  }
  if (!error_.empty()) return Status::Error;
  bool anyCharacter = false;
  bool afterLineFeed = false;
  for (;;) {
    if (next_ == end_ && !fill()) {
      lineLength_ = dropped_ + line.size();
      if (stopped_) return Status::Interrupted;
      if (!error_.empty()) return Status::Error;
      return anyCharacter ? Status::Ok : Status::EndOfFile;
    }
    char c = buffer_[next_++];
    if (c == '\0') continue;
    anyCharacter = true;
    if (c == '\r' && !afterLineFeed) break;
    afterLineFeed = c == '\n';
    line.push_back(c);
    if (line.size() >= kLongestKept) dropFront(line);
  }
  lineLength_ = dropped_ + line.size();
  // The line ended at a carriage return: a line feed right after it belongs to the line end.
  for (;;) {
    if (next_ == end_ && !fill()) {
      return Status::Ok;  // a read error or an interruption here is reported by the next read
    }
    char c = buffer_[next_];
    if (c == '\0') {
      ++next_;
      continue;
    }
    if (c == '\n') ++next_;
    return Status::Ok;
  }
}

// Keeps the last kKeptRows whole rows of the line and the row begun after
// them; what is dropped is a whole number of rows, counted in `dropped_`.
void TitleFile::dropFront(std::string& line) {
  const std::size_t rows = (line.size() - kKeptRows * kRowLength) / kRowLength;
  line.erase(0, rows * kRowLength);
  dropped_ += rows * kRowLength;
}

// Closes the file and forgets what was read.
void TitleFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  heldOpen_ = false;
  held_ = {};
  next_ = 0;
  end_ = 0;
  atEnd_ = false;
  stopped_ = false;
}

// Reads the next block into the buffer; false at the end of the file, on an
// error, which `error()` then tells, or when `interrupted` says to stop.
bool TitleFile::fill() {
  if (atEnd_ || stopped_) return false;
  if (interrupted_ && interrupted_()) {
    stopped_ = true;
    return false;
  }
  ssize_t count;
  if (heldOpen_) {
    const std::size_t taken = std::min(held_.size(), buffer_.size());
    std::copy_n(held_.data(), taken, buffer_.data());
    held_.remove_prefix(taken);
    count = static_cast<ssize_t>(taken);
  } else {
    do {
      count = ::read(fd_, buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
  }
  next_ = 0;
  if (count <= 0) {
    if (count < 0) error_ = std::strerror(errno);
    end_ = 0;
    atEnd_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(count);
  return true;
}

}  // namespace hv
