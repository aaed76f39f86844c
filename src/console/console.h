// The text console: the screen model, the keyboard queue, the F1 trap and the
// break key, the title file, and the ends of the program. The operations the
// game calls are step boundaries: each begins with checkTraps. The services
// for the line editor and the sound (screen(), waitUntil, the key queue) are
// not, so a running input or tune is never cut short by a trap.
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
#include "console/keys.h"
#include "console/screen.h"
#include "console/title_file.h"

namespace hv {

class Terminal;

class Console {
 public:
  Console(Terminal& terminal, const Clock& clock);

  // --- operations of the game (step boundaries) ---

  // Blanks all 25 rows; cursor to row 1, column 1.
  void clearScreen();
  // Makes sure the terminal offers the 80x25 text screen, waiting while it does not.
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
  void checkTraps();
  // Names the folders the title file was looked for in (where the program
  // started, and the shipped one if it looked there too), for the report of a
  // missing file on standard error; none named, none listed.
  void setFoldersLookedIn(std::vector<std::filesystem::path> folders);
  // Opens the title file as file number 1; a failure is a fatal error.
  void openInputFile(const std::string& name);
  // The next line of file number 1; past the end is "Input past end of file".
  std::string readFileLine();
  // Closes file number 1.
  void closeFile();
  // Ends the program normally, exit status 0.
  [[noreturn]] void endProgram();
  // Shows the fatal-error report and ends the program with exit status 1.
  // `place` names where the error arose; `report` is the line for standard
  // error where it says more than the message and the place (what was tried).
  [[noreturn]] void reportFatalError(std::string_view message, std::string_view place, std::string report = {});

  // --- services for the line editor and the sound (not step boundaries) ---

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Time now() const { return clock_.now(); }
  // Presents the screen, then blocks, reading keys into the queue and
  // recording F1 and break, until `done` holds or the deadline passes.
  // A recorded signal ends the program from inside the wait.
  void waitUntil(std::optional<Time> deadline, const std::function<bool()>& done);
  // Reads whatever the terminal already holds into the queue, without waiting.
  void readWaitingInput();
  bool keyWaiting() const { return !keys_.empty(); }
  // Takes the oldest waiting key; a key must be waiting.
  Key takeKey();
  // Whether a waiting key was read after the moment `since` (keys read by
  // then, even at that very moment, do not count).
  bool keyArrivedSince(Time since) const;
  bool f1Pending() const { return f1Pending_; }
  bool breakPending() const { return breakPending_; }
  // The break ending: "*Break*", the key wait, exit status 130.
  [[noreturn]] void breakProgram();
  // Sounds the terminal bell at once.
  void bell();
  // Shows the screen as it is now.
  void present();

 private:
  struct QueuedKey {
    Key key;
    Time arrived;
  };

  void takeKeys(std::vector<Key>& keys);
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
  TitleFile file_;
  std::filesystem::path filePath_;  // the title file opened last, as an absolute path
  int linesRead_ = 0;               // lines read from it so far
  std::vector<std::filesystem::path> foldersLookedIn_;
  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
};

}  // namespace hv
