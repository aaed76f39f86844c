// Fuzz target of the screen model: random bytes printed at random cursor
// places. The cursor stays in rows 1 to 25 and columns 1 to 81, and row 25
// never scrolls. A shadow of row 25 checks the latter after every operation:
// an operation that starts off row 25 must leave it as it was, since nothing
// but a cursor move reaches row 25 and every line end leaves it. One that
// starts on row 25 writes its leading characters there, from the cursor
// rightwards, until its first line end (a text too long for the rest of a
// row, the pending wrap after column 80, or the line end asked for); the
// shadow takes exactly those characters and must then equal the row.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/screen.h"
#include "fuzz_check.h"

using hv::fuzz::check;

namespace {

// The row-25 characters that printText writes from column `column` of row 25.
std::size_t charactersOnLastRow(std::size_t textSize, int column) {
  const std::size_t room = static_cast<std::size_t>(hv::Screen::kColumns + 1 - column);
  if (textSize > room && column != 1) return 0;  // the text starts on the next row
  return std::min(textSize, room);
}

}  // namespace

// Runs one stream of screen operations against the shadow of row 25.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  hv::Screen screen;
  std::string shadow = screen.rowText(hv::Screen::kRows);
  while (input.remaining_bytes() > 0) {
    const bool onLastRow = screen.cursorRow() == hv::Screen::kRows;
    const int column = screen.cursorColumn();
    switch (input.ConsumeIntegralInRange(0, 4)) {
      case 0:
        screen.moveCursor(input.ConsumeIntegralInRange(1, hv::Screen::kRows),
                          input.ConsumeIntegralInRange(1, hv::Screen::kColumns + 1));
        break;
      case 1:
      case 2: {
        const std::string text = input.ConsumeRandomLengthString(200);
        screen.printText(text, input.ConsumeBool());
        if (onLastRow) {
          const std::size_t count = charactersOnLastRow(text.size(), column);
          shadow.replace(static_cast<std::size_t>(column - 1), count, text, 0, count);
        }
        break;
      }
      case 3: {
        const std::uint8_t c = input.ConsumeIntegral<std::uint8_t>();
        screen.writeCharacter(c);
        if (onLastRow && column <= hv::Screen::kColumns)
          shadow[static_cast<std::size_t>(column - 1)] = static_cast<char>(c);
        break;
      }
      default: screen.lineEnd(); break;
    }
    check(screen.cursorRow() >= 1 && screen.cursorRow() <= hv::Screen::kRows);
    check(screen.cursorColumn() >= 1 && screen.cursorColumn() <= hv::Screen::kColumns + 1);
    check(screen.rowText(hv::Screen::kRows) == shadow);
  }
  return 0;
}
