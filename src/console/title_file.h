// The reader of the title file: lines end at a carriage return, a line feed
// right after it belongs to the line end, a lone line feed stays in the line,
// zero bytes are dropped and lines of any length come back whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hv {

class TitleFile {
 public:
  enum class Status { Ok, EndOfFile, Error };

  TitleFile() = default;
  TitleFile(const TitleFile&) = delete;
  TitleFile& operator=(const TitleFile&) = delete;
  ~TitleFile();

  // Opens a file for reading; on failure `error()` tells the system's reason
  // ("File not found" where the file does not exist).
  bool open(const std::string& name);
  // Reads the next line into `line`. EndOfFile when no characters are left.
  Status readLine(std::string& line);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  bool fill();  // reads the next block; false at the end of the file or on an error

  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
  bool atEnd_ = false;
  std::string error_;
};

}  // namespace hv
