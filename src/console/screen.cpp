// The 80x25 screen model: the printing rules, the line end with its scroll of
// rows 1 to 24, and the number format. Every change of a cell or of the
// cursor bumps the version (setting what is already there is no change), so
// the renderer can skip an unchanged screen: a refused key, which changes
// nothing, draws nothing.
#include "console/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/whole_numbers.h"

namespace hv {

namespace {

constexpr std::uint8_t kBlank = 32;

}  // namespace

// Starts with a blank screen and the cursor at row 1, column 1.
Screen::Screen() { cells_.fill(kBlank); }

void Screen::clear() {
  cells_.fill(kBlank);
  row_ = 1;
  column_ = 1;
  ++version_;
}

// Puts the cursor at a cell; column 81 is the pending wrap.
void Screen::moveCursor(int row, int column) {
  if (row_ == row && column_ == column) return;
  row_ = row;
  column_ = column;
  ++version_;
}

// Writes a text by the printing rules: a text too long for the rest of the
// row starts on the next one (unless the cursor is in column 1), long texts
// wrap, and a requested line end follows the last character.
void Screen::printText(std::string_view text, bool lineEnd) {
  const std::size_t room = static_cast<std::size_t>(kColumns + 1 - column_);
  if (text.size() > room && column_ != 1) this->lineEnd();
  for (char c : text) {
    writeCharacter(static_cast<std::uint8_t>(c));
  }
  if (lineEnd) this->lineEnd();
}

// Writes one character at the cursor and moves it right; a pending wrap first makes a line end.
void Screen::writeCharacter(std::uint8_t c) {
  if (column_ > kColumns) lineEnd();
  cells_[index(row_, column_)] = c;
  ++column_;
  ++version_;
}

// Moves to column 1 of the next row; on rows 24 and 25 scrolls rows 1 to 24 and stays on row 24.
void Screen::lineEnd() {
  if (row_ >= kScrollRows) {
    scrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  column_ = 1;
  ++version_;
}

void Screen::scrollUp() {
  auto first = cells_.begin();
  auto scrollEnd = first + kScrollRows * kColumns;
  std::copy(first + kColumns, scrollEnd, first);
  std::fill(scrollEnd - kColumns, scrollEnd, kBlank);
  ++version_;
}

// Sets one cell without moving the cursor.
void Screen::setCell(int row, int column, std::uint8_t c) {
  std::uint8_t& cell = cells_[index(row, column)];
  if (cell == c) return;
  cell = c;
  ++version_;
}

// Shows or hides the cursor.
void Screen::setCursorVisible(bool visible) {
  if (cursorVisible_ != visible) {
    cursorVisible_ = visible;
    ++version_;
  }
}

// Selects the insert-mode cursor shape or the normal one.
void Screen::setInsertCursor(bool insert) {
  if (insertCursor_ != insert) {
    insertCursor_ = insert;
    ++version_;
  }
}

bool Screen::usesRow25() const {
  if (cursorVisible_ && row_ == kRows) return true;
  const auto row = cells_.begin() + (kRows - 1) * kColumns;
  return std::any_of(row, row + kColumns, [](std::uint8_t c) { return c != kBlank; });
}

// The 80 bytes of a row.
std::string Screen::rowText(int row) const {
  const std::uint8_t* start = cells_.data() + index(row, 1);
  return std::string(start, start + kColumns);
}

// Formats a number: the sign position, the digits and one blank. Whole values
// print all their digits; others print with up to 7 significant digits, with
// no zero before the decimal point, and very large or small ones in exponent form.
std::string formatNumber(double value) {
  std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  char buffer[64];
  if (std::isfinite(magnitude) && magnitude == floorOf(magnitude) && magnitude < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    return sign + buffer + " ";
  }
  std::snprintf(buffer, sizeof buffer, "%.7G", magnitude);
  std::string digits = buffer;
  auto exponent = digits.find('E');
  std::string mantissa = digits.substr(0, exponent);
  std::string tail = exponent == std::string::npos ? "" : digits.substr(exponent);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') {
      mantissa.pop_back();
    }
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  if (mantissa.size() > 1 && mantissa[0] == '0' && mantissa[1] == '.') mantissa.erase(0, 1);
  return sign + mantissa + tail + " ";
}

}  // namespace hv
