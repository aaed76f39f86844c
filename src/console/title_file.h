// The reader of the title file: lines end at a carriage return, a line feed
// right after it belongs to the line end, a lone line feed stays in the line
// and zero bytes are dropped. Only a regular file is read. Of a line longer
// than the screen can show, only its last rows are kept (its length is
// kept too), so memory stays bounded whatever the file holds. A file that
// is UTF-8 (valid, with a character of more than one byte) is read as UTF-8,
// each character given as its code page 437 byte or "?"; any other file's
// bytes are the code page 437 bytes themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "console/utf8.h"

namespace hv {

// The title file's name: a bare name, looked up in the folder the game runs in.
inline constexpr const char* kTitleFileName = "HMX.TXT";
// The reason given for a title file that is not a regular file, whatever it
// is (a folder, a FIFO, a device): the game's own words for a file it cannot read as text.
inline constexpr const char* kBadFileMode = "Bad file mode";

// Files held in memory by name, for a platform that has no files of its own
// (the page, which fetches them).
using FilesInMemory = std::map<std::string, std::string, std::less<>>;

class TitleFile {
 public:
  enum class Status { Ok, EndOfFile, Error, Interrupted };

  // The bytes read at a time.
  static constexpr std::size_t kBlockSize = 4096;
  // A long line keeps its last kKeptRows rows of kRowLength characters, and
  // starts on a row boundary of the whole line: printed from column 1 (as any
  // line longer than a row is) it leaves the screen exactly as the whole line
  // would, as everything before those rows scrolls off the 24-row scroll region.
  static constexpr std::size_t kRowLength = 80;
  static constexpr std::size_t kKeptRows = 24;
  // A line grows to this many characters before its front is dropped.
  static constexpr std::size_t kLongestKept = (kKeptRows + 48) * kRowLength;
  // How much of the file's start tells its encoding: far more than a title
  // page holds, little enough to read in a blink.
  static constexpr std::size_t kEncodingScanLength = 1 << 20;

  // `interrupted`, asked between blocks, stops a read that should not go on
  // (a recorded signal); none: every read goes to its end.
  explicit TitleFile(std::function<bool()> interrupted = {});
  TitleFile(const TitleFile&) = delete;
  TitleFile& operator=(const TitleFile&) = delete;
  ~TitleFile();

  // Opens a file for reading without blocking, and refuses at once what is
  // not a regular file (kBadFileMode, for a folder as for a FIFO or a
  // device); on failure `error()` tells the reason ("File not found" where
  // the file does not exist, the system's reason otherwise). Tells the
  // file's encoding from its first kEncodingScanLength bytes (zero bytes
  // left out): UTF-8 where they are valid UTF-8 holding a character of more
  // than one byte, code page 437 otherwise.
  bool open(const std::string& name);
  // Whether the open file is read as UTF-8.
  bool readsUtf8() const { return utf8_; }
  // From now on `open` takes its files from `files` (which must outlive the
  // reader) in place of the file system: a name they do not hold is "File
  // not found". Their bytes are read by the same rules, block by block.
  void readFrom(const FilesInMemory& files) { memory_ = &files; }
  // Reads the next line into `line`: the whole line, or for a line of
  // kLongestKept characters and more its last rows (at least kKeptRows of
  // them, starting on a row boundary of the whole line). EndOfFile when no
  // characters are left; Interrupted when `interrupted` said so.
  Status readLine(std::string& line);
  // The whole length of the line last read, in characters, dropped ones included.
  std::uint64_t lineLength() const { return lineLength_; }
  void close();
  bool isOpen() const { return fd_ >= 0 || heldOpen_; }
  const std::string& error() const { return error_; }

 private:
  // Opens the file of that name among the files in memory.
  bool openHeld(const std::string& name);
  // Reads the next block; false at the end of the file, on an error or when interrupted.
  bool fill();
  // Drops whole rows from the front of a line that has grown past kLongestKept.
  void dropFront(std::string& line);
  // Reads the file's first block into the buffer and tells the encoding
  // from it and the bytes after it up to kEncodingScanLength.
  void detectEncoding(std::uint64_t fileSize);
  // Adds a byte of a UTF-8 file to `line`: the code page 437 byte of each
  // character it ends, "?" for a character with none and for each
  // sequence that is no character. Carriage returns and line feeds are
  // the line rules' and never come here.
  void addUtf8Byte(std::string& line, std::uint8_t byte);

  std::function<bool()> interrupted_;
  int fd_ = -1;
  const FilesInMemory* memory_ = nullptr;  // where files are opened from; none: the file system
  bool heldOpen_ = false;                  // a file in memory is open
  std::string_view held_;                  // what is left to read of it
  std::array<char, kBlockSize> buffer_{};
  std::size_t next_ = 0;  // the next byte of the buffer to take
  std::size_t end_ = 0;   // the end of the bytes read into the buffer
  bool atEnd_ = false;
  bool stopped_ = false;       // `interrupted` said so
  std::uint64_t dropped_ = 0;  // characters dropped from the line being read
  std::uint64_t lineLength_ = 0;
  std::string error_;
  bool utf8_ = false;
  Utf8Decoder decoder_;
};

}  // namespace hv
