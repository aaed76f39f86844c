// The title-file reader: reads the file in blocks of 64 KiB and cuts it into
// lines. A carriage return ends a line and takes a line feed right after it
// (even one at the start of the next block) into the line end. A lone line
// feed stays in the line, and so does a carriage return right after it. Zero
// bytes are dropped as if they were not there.
#include "console/title_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hv {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

// Closes the file if it is still open.
TitleFile::~TitleFile() { close(); }

// Opens `name` for reading; a missing file is "File not found", any other failure the system's reason.
bool TitleFile::open(const std::string& name) {
  close();
  error_.clear();
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno == ENOENT ? "File not found" : std::strerror(errno);
    return false;
  }
  return true;
}

// Reads the next line by the line rules; EndOfFile when no characters are left.
TitleFile::Status TitleFile::readLine(std::string& line) {
  line.clear();
  if (fd_ < 0) {
    if (error_.empty()) {
      error_ = std::strerror(EBADF);
    }
    return Status::Error;
  }
  if (!error_.empty()) {
    return Status::Error;
  }
  bool anyCharacter = false;
  bool afterLineFeed = false;
  for (;;) {
    if (next_ == buffer_.size() && !fill()) {
      if (!error_.empty()) {
        return Status::Error;
      }
      return anyCharacter ? Status::Ok : Status::EndOfFile;
    }
    char c = buffer_[next_++];
    if (c == '\0') {
      continue;
    }
    anyCharacter = true;
    if (c == '\r' && !afterLineFeed) {
      break;
    }
    afterLineFeed = c == '\n';
    line.push_back(c);
  }
  // The line ended at a carriage return: a line feed right after it belongs to the line end.
  for (;;) {
    if (next_ == buffer_.size() && !fill()) {
      return Status::Ok;  // a read error here is reported by the next read
    }
    char c = buffer_[next_];
    if (c == '\0') {
      ++next_;
      continue;
    }
    if (c == '\n') {
      ++next_;
    }
    return Status::Ok;
  }
}

// Closes the file and forgets what was read.
void TitleFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
  next_ = 0;
  atEnd_ = false;
}

// Reads the next block into the buffer; false at the end of the file or on an
// error, which `error()` then tells.
bool TitleFile::fill() {
  if (atEnd_) {
    return false;
  }
  buffer_.resize(kBlockSize);
  ssize_t count;
  do {
    count = ::read(fd_, buffer_.data(), kBlockSize);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    if (count < 0) {
      error_ = std::strerror(errno);
    }
    buffer_.clear();
    next_ = 0;
    atEnd_ = true;
    return false;
  }
  buffer_.resize(static_cast<std::size_t>(count));
  next_ = 0;
  return true;
}

}  // namespace hv
