// Tests of the screen model: the printing rules with the pending wrap, the
// line end and the scroll of rows 1 to 24, the version counter and the
// number format.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace hv {
namespace {

// A row as it should read: `text` from `column` on, blanks elsewhere.
std::string rowWith(const std::string& text, int column = 1) {
  // The row must stay kColumns wide to compare equal with rowText(). A text running past the last
  // column would make this string longer, so callers keep column - 1 + text.size() within the
  // width.
  std::string row(Screen::kColumns, ' ');
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

TEST(Screen, StartsBlankWithCursorHome) {
  Screen screen;
  for (int row = 1; row <= Screen::kRows; ++row) {
    EXPECT_EQ(screen.rowText(row), rowWith(""));
  }
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, TextTooLongForTheRestOfTheRowStartsOnTheNextRow) {
  Screen screen;
  const std::string text(30, 'x');
  // Columns 60 to 80 leave 21 cells, too few for 30 characters. The text is not split: all of it
  // goes to row 6, columns 1 to 30, which leaves the cursor in column 31.
  screen.moveCursor(5, 60);
  screen.printText(text, false);
  EXPECT_EQ(screen.rowText(5), rowWith(""));
  EXPECT_EQ(screen.rowText(6), rowWith(text));
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 31);

  // From column 1 the same 30 characters fit, so the text stays on the row where the cursor
  // stands.
  screen.moveCursor(8, 1);
  screen.printText(text, false);
  EXPECT_EQ(screen.rowText(8), rowWith(text));
}

TEST(Screen, TextThatJustFitsStaysOnItsRowAndLeavesAPendingWrap) {
  Screen screen;
  // Forty characters from column 41 fill columns 41 to 80 exactly. The cursor then reads 81, one
  // past the last column, and the row changes only with the next output.
  screen.moveCursor(3, 41);
  screen.printText(std::string(40, 'y'), false);
  EXPECT_EQ(screen.rowText(3), rowWith(std::string(40, 'y'), 41));
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 81);

  // From the pending wrap a line end moves one row, not two.
  screen.printText("", true);
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, TextEndingInColumn80WithLineEndMovesToTheNextRow) {
  Screen screen;
  // Ten characters from column 71 end in column 80. The line end in the same call uses up the
  // pending wrap, so the cursor lands on row 11 and not on row 12.
  screen.moveCursor(10, 71);
  screen.printText("0123456789", true);
  EXPECT_EQ(screen.rowText(10), rowWith("0123456789", 71));
  EXPECT_EQ(screen.cursorRow(), 11);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, PrintingAtThePendingWrapStartsOnTheNextRow) {
  Screen screen;
  screen.moveCursor(2, 80);
  screen.printText("a", false);
  EXPECT_EQ(screen.cursorColumn(), 81);
  screen.printText("b", false);
  EXPECT_EQ(screen.rowText(2), rowWith("a", 80));
  EXPECT_EQ(screen.rowText(3), rowWith("b"));
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST(Screen, LongTextWrapsAtColumn80) {
  Screen screen;
  // With 83 characters no row could hold the text, so it is split: 80 on row 1, three on row 2,
  // and the line end leads to row 3.
  std::string text(80, 'a');
  text += "bcd";
  screen.printText(text, true);
  EXPECT_EQ(screen.rowText(1), std::string(80, 'a'));
  EXPECT_EQ(screen.rowText(2), rowWith("bcd"));
  EXPECT_EQ(screen.cursorRow(), 3);
}

TEST(Screen, WriteCharacterIgnoresTheRestOfTheRowButWrapsWhenPending) {
  Screen screen;
  // Two cells are left, for p and q. The third character finds the cursor at 81 and opens row 2.
  screen.moveCursor(1, 79);
  screen.writeCharacter('p');
  screen.writeCharacter('q');
  EXPECT_EQ(screen.cursorColumn(), 81);
  screen.writeCharacter('r');
  EXPECT_EQ(screen.rowText(1), rowWith("pq", 79));
  EXPECT_EQ(screen.rowText(2), rowWith("r"));
}

TEST(Screen, LineEndOnRow24And25ScrollsRows1To24) {
  for (int startRow : {24, 25}) {
    Screen screen;
    for (int row = 1; row <= Screen::kRows; ++row) {
      screen.moveCursor(row, 1);
      // Without a line end here, filling rows 24 and 25 scrolls nothing before the step under
      // test.
      screen.printText("row " + std::to_string(row), false);
    }
    screen.moveCursor(startRow, 10);
    screen.lineEnd();
    EXPECT_EQ(screen.cursorRow(), 24) << "from row " << startRow;
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.rowText(1), rowWith("row 2"));
    EXPECT_EQ(screen.rowText(23), rowWith("row 24"));
    EXPECT_EQ(screen.rowText(24), rowWith(""));
    EXPECT_EQ(screen.rowText(25), rowWith("row 25"));
  }
}

TEST(Screen, ClearBlanksEverythingAndHomesTheCursor) {
  Screen screen;
  // The last cell of the screen leaves a wrap pending on row 25, which clear() must drop along
  // with the text.
  screen.moveCursor(25, 80);
  screen.printText("z", false);
  screen.clear();
  EXPECT_EQ(screen.rowText(25), rowWith(""));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, EveryChangeAndNothingElseBumpsTheVersion) {
  Screen screen;
  auto version = screen.version();
  // Each call compares with the version seen by the call before and then stores the new one, so it
  // must be called once after every step.
  auto changed = [&] {
    bool bumped = screen.version() != version;
    version = screen.version();
    return bumped;
  };
  screen.printText("a", false);
  EXPECT_TRUE(changed());
  screen.moveCursor(2, 2);
  EXPECT_TRUE(changed());
  screen.setCell(3, 3, 'c');
  EXPECT_TRUE(changed());
  // Setting what is there already changes nothing.
  screen.setCell(3, 3, 'c');
  EXPECT_FALSE(changed());
  // This counts as no change only because setCell() left the cursor at row 2, column 2.
  screen.moveCursor(2, 2);
  EXPECT_FALSE(changed());
  screen.lineEnd();
  EXPECT_TRUE(changed());
  screen.scrollUp();
  EXPECT_TRUE(changed());
  screen.setCursorVisible(true);
  EXPECT_TRUE(changed());
  screen.setCursorVisible(true);
  EXPECT_FALSE(changed());
  screen.setInsertCursor(true);
  EXPECT_TRUE(changed());
  screen.setInsertCursor(true);
  EXPECT_FALSE(changed());
  screen.clear();
  EXPECT_TRUE(changed());
}

TEST(Screen, NumberFormat) {
  struct Case {
    double value;
    const char* text;
  };
  // A number that is not negative has a blank where the minus would stand, a blank follows every
  // number, and a zero before the decimal point is dropped: -0.5 gives "-.5 ".
  const Case cases[] = {
      {0, " 0 "},     {3, " 3 "},     {12, " 12 "}, {99, " 99 "}, {-5, "-5 "}, {1234567, " 1234567 "},
      {2.5, " 2.5 "}, {-0.5, "-.5 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
  }
}

TEST(Screen, PrintedZeroWithLineEnd) {
  Screen screen;
  screen.moveCursor(4, 65);
  screen.printText(formatNumber(0), true);
  EXPECT_EQ(screen.rowText(4), rowWith(" 0 ", 65));
  EXPECT_EQ(screen.cursorRow(), 5);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

}  // namespace
}  // namespace hv
