// The title-file reader: reads the file in blocks of 4 KiB, from the file
// system or from the files a platform holds in memory, and cuts it into
// lines. A carriage return ends a line and takes a line feed right after it
// (even one at the start of the next block) into the line end. A lone line
// feed stays in the line, and so does a carriage return right after it. Zero
// bytes are dropped as if they were not there. A line that grows past
// kLongestKept loses whole rows at its front, down to its last kKeptRows.
// A UTF-8 file goes by the same rules: its line ends and zero bytes are the
// same bytes, and a long line is cut by its characters.
#include "console/title_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "console/cp437.h"

namespace hv {
namespace {

const char* const kFileNotFound = "File not found";

// Feeds bytes of a title file to the decoder, zero bytes left out: false at
// the first byte that is no UTF-8; notes a character of more than one byte.
bool scanUtf8(Utf8Decoder& decoder, std::string_view bytes, bool& multiByte) {
  for (const char byte : bytes) {
    if (byte == 0) continue;
    char32_t c = 0;
    bool again = false;
    switch (decoder.feed(static_cast<std::uint8_t>(byte), c, again)) {
      case Utf8Decoder::Result::Pending: break;
      case Utf8Decoder::Result::Character: multiByte = multiByte || c >= 0x80; break;
      case Utf8Decoder::Result::Invalid: return false;
    }
  }
  return true;
}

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
    error_ = kBadFileMode;
    close();
    return false;
  }
  // O_NONBLOCK stays: reads of a regular file do not heed it.
  detectEncoding(static_cast<std::uint64_t>(status.st_size));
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
  // The same encoding rule as for a file on disk, over the same first bytes.
  Utf8Decoder decoder;
  bool multiByte = false;
  const bool whole = held_.size() <= kEncodingScanLength;
  if (scanUtf8(decoder, held_.substr(0, kEncodingScanLength), multiByte) && !(whole && decoder.pending())) {
    utf8_ = multiByte;
    if (utf8_ && held_.starts_with("\xEF\xBB\xBF")) held_.remove_prefix(3);
  }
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
      if (decoder_.pending()) {  // a character cut short by the end of the file
        decoder_.reset();
        line.push_back('?');
      }
      lineLength_ = dropped_ + line.size();
      if (stopped_) return Status::Interrupted;
      if (!error_.empty()) return Status::Error;
      return anyCharacter ? Status::Ok : Status::EndOfFile;
    }
    char c = buffer_[next_++];
    if (c == '\0') continue;
    anyCharacter = true;
    if (utf8_ && (static_cast<std::uint8_t>(c) >= 0x80 || decoder_.pending())) {
      if (static_cast<std::uint8_t>(c) >= 0x80) {
        addUtf8Byte(line, static_cast<std::uint8_t>(c));
        afterLineFeed = false;
        if (line.size() >= kLongestKept) dropFront(line);
        continue;
      }
      // An ASCII byte cuts a character begun short; it is then itself.
      decoder_.reset();
      line.push_back('?');
      if (line.size() >= kLongestKept) dropFront(line);
    }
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

void TitleFile::addUtf8Byte(std::string& line, std::uint8_t byte) {
  char32_t c = 0;
  bool again = false;
  switch (decoder_.feed(byte, c, again)) {
    case Utf8Decoder::Result::Pending: return;
    case Utf8Decoder::Result::Character: line.push_back(static_cast<char>(cp437FromCharacter(c).value_or('?'))); return;
    case Utf8Decoder::Result::Invalid:
      line.push_back('?');
      if (again) addUtf8Byte(line, byte);  // fed afresh, it cannot be fed again
      return;
  }
}

// The first block is read as the first fill() would and stays in the buffer
// for the first line: a title page is one block, so telling its encoding
// costs no read of its own. Further bytes are read with pread, which leaves
// the file's position where the line reads go on from.
void TitleFile::detectEncoding(std::uint64_t fileSize) {
  ssize_t count;
  do {
    count = ::read(fd_, buffer_.data(), buffer_.size());
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    if (count < 0) error_ = std::strerror(errno);
    atEnd_ = true;
    return;
  }
  end_ = static_cast<std::size_t>(count);

  Utf8Decoder decoder;
  bool multiByte = false;
  if (!scanUtf8(decoder, std::string_view(buffer_.data(), end_), multiByte)) return;
  std::uint64_t scanned = end_;
  bool atFileEnd = scanned >= fileSize;
  std::array<char, kBlockSize> block{};
  while (!atFileEnd && scanned < kEncodingScanLength) {
    const ssize_t more = ::pread(fd_, block.data(), block.size(), static_cast<off_t>(scanned));
    if (more < 0 && errno == EINTR) continue;
    if (more <= 0) {
      atFileEnd = more == 0;
      if (more < 0) return;  // the line reads will meet the error
      break;
    }
    if (!scanUtf8(decoder, std::string_view(block.data(), static_cast<std::size_t>(more)), multiByte)) return;
    scanned += static_cast<std::uint64_t>(more);
    atFileEnd = scanned >= fileSize;
  }
  // A character cut short by the end of the file is no UTF-8; by the end of the scan it may be.
  if (atFileEnd && decoder.pending()) return;
  utf8_ = multiByte;
  // A byte-order mark, which some editors write first, marks the encoding and shows nothing.
  if (utf8_ && end_ >= 3 && std::string_view(buffer_.data(), 3) == "\xEF\xBB\xBF") next_ = 3;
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
  utf8_ = false;
  decoder_.reset();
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
