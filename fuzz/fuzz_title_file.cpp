// Fuzz target of the title-file reader: random bytes are written to a
// temporary file (made once per process, rewritten for every input) and read
// line by line. Every line must be the one the line rules cut from the bytes
// (a plain reading of the whole input here): equal to it, or for a long line
// its length and its last rows, at least 24 of 80 characters, cut on a row
// boundary. Reading never fails. A file that is valid UTF-8 with a character
// of more than one byte must be read as UTF-8, its lines decoded into code
// page 437 bytes or "?". The seeds lie at the edge of the reader's block and
// of its longest kept line, and the inputs go well past both.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/title_file.h"
#include "console/utf8.h"
#include "fuzz_check.h"

using hv::fuzz::check;

namespace {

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

// The lines the line rules cut from `bytes`: a carriage return ends a line
// unless a line feed comes right before it, a line feed right after it
// belongs to the line end, zero bytes are dropped, and a last line without a
// carriage return ends at the end.
std::vector<std::string> linesOf(const std::uint8_t* bytes, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  bool any = false;
  bool afterLineFeed = false;
  bool skipLineFeed = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\0') continue;
    if (skipLineFeed) {
      skipLineFeed = false;
      if (c == '\n') continue;
    }
    if (c == '\r' && !afterLineFeed) {
      lines.push_back(line);
      line.clear();
      any = false;
      skipLineFeed = true;
      continue;
    }
    any = true;
    afterLineFeed = c == '\n';
    line.push_back(c);
  }
  if (any) lines.push_back(line);
  return lines;
}

// Whether the bytes are valid UTF-8, zero bytes left out, with a character
// of more than one byte.
bool isUtf8Text(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) text.push_back(static_cast<char>(bytes[i]));
  }
  bool multiByte = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    if (!hv::decodeUtf8(text, at, c)) return false;
    multiByte = multiByte || c >= 0x80;
  }
  return multiByte;
}

// A line of valid UTF-8 as code page 437 bytes, "?" for a character without one.
std::string decoded(const std::string& line) {
  std::string bytes;
  for (std::size_t at = 0; at < line.size();) {
    char32_t c = 0;
    check(hv::decodeUtf8(line, at, c));
    bytes.push_back(static_cast<char>(hv::cp437FromCharacter(c).value_or('?')));
  }
  return bytes;
}

// Writes one input to the file and reads it back line by line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TemporaryFile file;
  file.rewrite(data, size);
  hv::TitleFile title;
  check(title.open(file.name()));
  // Past the bytes that tell the encoding, a UTF-8 file may break the rules
  // of UTF-8 anywhere; the fuzzer's inputs stay well short of that.
  check(size > hv::TitleFile::kEncodingScanLength || title.readsUtf8() == isUtf8Text(data, size));
  std::vector<std::string> expected;
  if (title.readsUtf8()) {
    // A byte-order mark first is dropped.
    const bool mark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    for (const std::string& line : mark ? linesOf(data + 3, size - 3) : linesOf(data, size)) {
      expected.push_back(decoded(line));
    }
  } else {
    expected = linesOf(data, size);
  }
  constexpr std::size_t kRow = hv::TitleFile::kRowLength;
  std::string line;
  for (const std::string& whole : expected) {
    check(title.readLine(line) == hv::TitleFile::Status::Ok);
    check(title.lineLength() == whole.size());
    if (whole.size() < hv::TitleFile::kLongestKept) {
      check(line == whole);
      continue;
    }
    check(line.size() >= hv::TitleFile::kKeptRows * kRow && line.size() < hv::TitleFile::kLongestKept);
    check((whole.size() - line.size()) % kRow == 0);
    check(whole.compare(whole.size() - line.size(), line.size(), line) == 0);
  }
  check(title.readLine(line) == hv::TitleFile::Status::EndOfFile);
  check(line.empty());
  return 0;
}
