// The console's title-file operations: the game opens the title file as file
// number 1, reads it line by line and closes it. A file that is missing,
// short or unreadable is a fatal report; the line for standard error says
// what was tried (the path, the lines the file had). Where a missing file
// was looked for is the platform's to add, as only it knows the folders.
#include <filesystem>
#include <string>
#include <system_error>

#include "console/console.h"
#include "console/program_end.h"
#include "console/terminal.h"

namespace hv {
namespace {

// The title file's reader says so for a file that does not exist.
const std::string kFileNotFound = "File not found";

// How many lines a file had: "the file has no lines", "... 1 line", "... 21 lines".
std::string linesHad(int count) {
  if (count == 0) return "the file has no lines";
  return "the file has " + std::to_string(count) + (count == 1 ? " line" : " lines");
}

// How many blocks of the title file are read between two looks at the
// keyboard: 4 MiB, a few milliseconds of reading.
constexpr int kBlocksBetweenKeyLooks = 1024;

}  // namespace

// A recorded signal stops the read between two blocks, so a file of
// gigabytes never holds off the end of the program; so does Ctrl-C, and the
// keys typed meanwhile (F1 among them, kept for the next step boundary) are
// read into the queue every few megabytes rather than lost.
bool Console::fileReadInterrupted() {
  if (terminal_.recordedSignal() != 0) return true;
  if (++blocksSinceKeyLook_ >= kBlocksBetweenKeyLooks) {
    blocksSinceKeyLook_ = 0;
    readWaitingKeys();
  }
  return terminal_.recordedSignal() != 0 || breakPending_;
}

void Console::openInputFile(const std::string& name) {
  checkTraps();
  fileName_ = name;
  linesRead_ = 0;
  if (file_.open(name)) return;
  const std::string reason = file_.error();
  // Standard error says what "Bad file mode" means.
  const std::string detail = reason == kBadFileMode ? " (not a regular file)" : "";
  if (reason != kFileNotFound) reportFatalError(reason, "openInputFile", filePath().string() + ": " + reason + detail);
  ProgramEnd end{1, name + ": " + reason};
  end.titleFileMissing = true;
  reportFatalError(reason, "openInputFile", std::move(end));
}

std::string Console::readFileLine() {
  checkTraps();
  std::string line;
  switch (file_.readLine(line)) {
    case TitleFile::Status::Ok: break;
    case TitleFile::Status::EndOfFile:
      reportFatalError("Input past end of file", "readFileLine",
                       filePath().string() + ": Input past end of file (" + linesHad(linesRead_) +
                           "; each line ends with a carriage return)");
    case TitleFile::Status::Error:
      reportFatalError(file_.error(), "readFileLine", filePath().string() + ": " + file_.error());
    case TitleFile::Status::Interrupted:
      if (const int signalNumber = terminal_.recordedSignal()) endForSignal(signalNumber);
      // Ctrl-C during the read: nothing of the title shows yet, so the game ends at once.
      breakPending_ = false;
      present();
      throw ProgramEnd{130, "break"};
  }
  ++linesRead_;
  return line;
}

void Console::readFilesFrom(const FilesInMemory& files) {
  file_.readFrom(files);
  filesInMemory_ = true;
}

std::filesystem::path Console::filePath() const {
  if (filesInMemory_) return fileName_;
  // Made absolute only for a report: the game never leaves the folder it opened the file in.
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(fileName_, error);
  return error ? std::filesystem::path(fileName_) : path;
}

void Console::closeFile() {
  checkTraps();
  file_.close();
}

}  // namespace hv
