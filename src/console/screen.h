// The 80x25 text screen model: cells of bytes and one cursor. Every printing
// rule of the game lives here; the terminal back end only copies the cells.
//
// The cursor column runs from 1 to 81: column 81 is the pending wrap, the
// place just past the end of a row after a character was written in column
// 80. Rows 1 to 24 form the scroll region; row 25 never scrolls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hv {

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kScrollRows = 24;

  Screen();

  // Blanks all 25 rows and puts the cursor at row 1, column 1.
  void clear();
  // Puts the cursor at a cell; the caller has checked the range. Column 81
  // puts it on the pending wrap of the row.
  void moveCursor(int row, int column);
  // Writes a text at the cursor by the printing rules, with or without a line end.
  void printText(std::string_view text, bool lineEnd);
  // Writes one character by the second printing rule alone (a pending wrap first makes a line end).
  void writeCharacter(std::uint8_t c);
  // Moves to column 1 of the next row, scrolling rows 1 to 24 on rows 24 and 25.
  void lineEnd();
  // Moves rows 2 to 24 up to rows 1 to 23 and blanks row 24; row 25 stays.
  void scrollUp();

  std::uint8_t cell(int row, int column) const { return cells_[index(row, column)]; }
  void setCell(int row, int column, std::uint8_t c);
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }  // 81 while a wrap is pending
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible);
  bool insertCursor() const { return insertCursor_; }
  void setInsertCursor(bool insert);

  // The bytes of a row, all 80 of them.
  std::string rowText(int row) const;
  // Whether row 25 holds anything but blanks, or shows the cursor. The game
  // writes it only through a title file's or an answer's own doing, so a
  // terminal of 24 rows shows the screen whole while it does not.
  bool usesRow25() const;
  // Counts every change of a cell or of the cursor (setting a cell or the
  // cursor to what it holds is none), so a renderer can skip an unchanged screen.
  std::uint64_t version() const { return version_; }

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }

  std::array<std::uint8_t, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  bool insertCursor_ = false;
  std::uint64_t version_ = 0;
};

// The number format: a blank or "-", the digits, one blank ("3" prints as " 3 ").
// Values that are not whole print with up to 7 significant digits.
std::string formatNumber(double value);

}  // namespace hv
