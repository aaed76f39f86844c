// The text console: the screen model, the keyboard queue, the F1 trap and the
// break key, the title file (console_files.cpp), and the ends of the program. The operations the
// game calls are step boundaries: each begins with checkTraps. The services
// the inputs and the sound are given (ConsoleServices: the screen, the one
// timed wait, the key queue, the bell) are not, so a running input or tune
// is never cut short by a trap.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/console_services.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/title_file.h"

namespace hv {

class Terminal;
struct ProgramEnd;

class Console final : public ConsoleServices {
 public:
  Console(Terminal& terminal, const Clock& clock);

  // --- operations of the game (step boundaries) ---

  // Blanks all 25 rows; cursor to row 1, column 1.
  void clearScreen();
  // Makes sure the terminal can show the text screen (80x24, and row 25
  // where the screen uses it), waiting while it cannot.
  void selectTextScreen();
  // Puts the cursor at row 1 to 25, column 1 to 80; outside is "Illegal function call".
  void moveCursor(int row, int column);
  // Writes a text at the cursor by the printing rules.
  void printText(std::string_view text, bool lineEnd);
  // Writes a number in the number format, then as printText.
  void printNumber(double value, bool lineEnd);
  // The non-waiting key read: "", one character, or a zero byte and a code.
  std::string pollKey();
  // Blocks until a key is waiting or a trap is recorded: the pause of a
  // key-polling loop between two polls, so the loop never spins.
  void awaitKey();
  // From now on F1 is caught and recorded.
  void enableKeyTrap();
  // Names the operation to run for a recorded F1 press.
  void setKeyTrapHandler(std::function<void()> handler);
  // Acts on a recorded signal, break or F1 press: runs at every step boundary.
  void checkTraps() override;
  // Opens the title file as file number 1; a failure is a fatal error (one
  // that finds no file says so in its ProgramEnd, for the platform that
  // looked for it to add where).
  void openInputFile(const std::string& name);
  // The next line of file number 1; past the end is "Input past end of file".
  std::string readFileLine();
  // Closes file number 1.
  void closeFile();
  // From now on files are opened from `files` (which must outlive the
  // console), not from the file system: for a platform that has none (the
  // page). A report names such a file as it was named.
  void readFilesFrom(const FilesInMemory& files);
  // Ends the program normally, exit status 0.
  [[noreturn]] void endProgram();
  // Shows the fatal-error report and ends the program with exit status 1.
  // `place` names where the error arose; `report`, where given, is the line
  // for standard error that says more than the message and the place (what was tried).
  [[noreturn]] void reportFatalError(std::string_view message, std::string_view place) override;
  [[noreturn]] void reportFatalError(std::string_view message, std::string_view place, std::string report);

  // --- the services (not step boundaries; console_services.h tells each) ---

  Screen& screen() override { return screen_; }
  const Screen& screen() const { return screen_; }
  Time now() const override { return clock_.now(); }
  void waitUntil(std::optional<Time> deadline, const std::function<bool()>& done) override;
  Key readKey() override;
  void readWaitingKeys() override;
  bool keyArrivedSince(Time since) const override;
  bool f1Pending() const override { return f1Pending_; }
  void bell() override;
  void setSoundEnd(Time end) override { soundEnd_ = end; }

  // Shows the screen as it is now (the program's last screen, before the terminal is restored).
  void present();

 private:
  struct QueuedKey {
    Key key;
    Time arrived;
  };

  // The fatal report, ending the program with `end` (its message, where
  // empty, the report's own line).
  [[noreturn]] void reportFatalError(std::string_view message, std::string_view place, ProgramEnd end);
  // The title file opened last, as an absolute path where one can be had.
  std::filesystem::path filePath() const;
  // Whether the title file's read is to stop now (a signal, Ctrl-C); reads
  // the keys typed meanwhile every so often.
  bool fileReadInterrupted();
  // Whether the terminal can show the screen as it is now: it offers the
  // text screen, and its 25th row where the screen uses it.
  bool screenFits() const;
  // Takes the oldest waiting key; a key must be waiting.
  Key takeKey();
  void takeKeys(std::vector<Key>& keys);
  // The break ending: "*Break*", the key wait, exit status 130.
  [[noreturn]] void breakProgram();
  // The "Hit any key to return to system" ending shared by the fatal report and the break.
  void awaitKeyToEnd();
  [[noreturn]] void endForSignal(int signalNumber);

  Terminal& terminal_;
  const Clock& clock_;
  Screen screen_;
  std::deque<QueuedKey> keys_;
  bool trapEnabled_ = false;
  bool f1Pending_ = false;
  bool breakPending_ = false;
  bool awaitingEndKey_ = false;  // the "Hit any key" wait of an ending is under way
  std::function<void()> trapHandler_;
  Time soundEnd_ = Time::min();  // when the sound queued so far ends; the bell waits for it
  TitleFile file_;
  bool filesInMemory_ = false;  // readFilesFrom was called
  std::string fileName_;        // the title file opened last, as it was named
  int linesRead_ = 0;           // lines read from it so far
  int blocksSinceKeyLook_ = 0;  // blocks of it read since the keys were last read
  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
};

}  // namespace hv
