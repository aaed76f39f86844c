// The prompted inputs. The prompt is written character by character at the
// cursor, the answer is edited in the line editor and shown from where the
// prompt ended, wrapping at column 80 like printed text and scrolling rows 1
// to 24 when it runs past the bottom; then the value rules decide whether the
// answer is taken or redone from start.
#include "console/input.h"

#include <algorithm>
#include <vector>

#include "console/console_services.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/value_rules.h"

namespace hv {
namespace {

struct Cell {
  int row;  // 0 once scrolled off the top
  int column;
};

// Where the characters of an answer stand on the screen. Cells are laid out
// as the answer first needs them; a cell past the bottom of the scroll region
// scrolls rows 1 to 24 up, taking the answer's earlier cells with them.
class AnswerView {
 public:
  AnswerView(Screen& screen) : screen_(screen), start_{screen.cursorRow(), screen.cursorColumn()} {}

  // Shows the answer and puts the cursor at the edit position.
  void show(const LineEditor& editor) {
    const std::string& answer = editor.answer();
    layOut(answer.size());
    for (std::size_t i = 0; i < answer.size(); ++i) put(cells_[i], static_cast<std::uint8_t>(answer[i]));
    for (std::size_t i = answer.size(); i < shown_; ++i) put(cells_[i], ' ');
    shown_ = answer.size();
    placeCursor(editor.position(), answer.size());
    screen_.setInsertCursor(editor.insertMode());
  }

  // Puts the cursor just after the last character of the answer.
  void placeCursorAtEnd(std::size_t length) { placeCursor(length, length); }

 private:
  void layOut(std::size_t count) {
    while (cells_.size() < count) {
      const Cell before = cells_.empty() ? start_ : cells_.back();
      const bool first = cells_.empty();
      if ((first && before.column <= Screen::kColumns) || (!first && before.column < Screen::kColumns)) {
        cells_.push_back({before.row, first ? before.column : before.column + 1});
      } else if (before.row < Screen::kScrollRows && before.row > 0) {
        cells_.push_back({before.row + 1, 1});
      } else {
        scroll();
        cells_.push_back({Screen::kScrollRows, 1});
      }
    }
  }

  void scroll() {
    screen_.scrollUp();
    auto lift = [](Cell& cell) {
      if (cell.row >= 1 && cell.row <= Screen::kScrollRows) --cell.row;
    };
    for (Cell& cell : cells_) lift(cell);
    lift(start_);
  }

  void put(Cell cell, std::uint8_t c) {
    if (cell.row >= 1) screen_.setCell(cell.row, cell.column, c);
  }

  void placeCursor(std::size_t position, std::size_t length) {
    Cell at = start_;
    if (position < length) {
      at = cells_[position];
    } else if (length > 0) {
      at = cells_[length - 1];
      ++at.column;  // column 81 is the pending wrap after a full row
    }
    screen_.moveCursor(std::max(at.row, 1), at.column);
  }

  Screen& screen_;
  Cell start_;
  std::vector<Cell> cells_;
  std::size_t shown_ = 0;
};

}  // namespace

Input::Input(ConsoleServices& services) : services_(services) {}

std::string Input::inputLine(std::string_view prompt) {
  services_.checkTraps();
  for (;;) {
    LineValue value = extractLineValue(readAnswer(prompt));
    if (value.problem == AnswerProblem::None) return value.text;
    redo(false);
  }
}

float Input::inputNumber(std::string_view prompt) {
  services_.checkTraps();
  for (;;) {
    const NumberValue value = extractNumberValue(readAnswer(prompt));
    if (value.problem == AnswerProblem::None) return value.number;
    redo(value.problem == AnswerProblem::Overflow);
  }
}

std::string Input::readAnswer(std::string_view prompt) {
  Screen& screen = services_.screen();
  for (const char c : prompt) screen.writeCharacter(static_cast<std::uint8_t>(c));

  LineEditor editor;
  AnswerView view(screen);
  screen.setCursorVisible(true);
  // A refused key changes nothing: the answer is shown again only after a key that may have.
  bool changed = true;
  for (bool editing = true; editing;) {
    if (changed) view.show(editor);
    changed = true;
    switch (editor.apply(services_.readKey())) {
      case LineEditor::Result::Editing: break;
      case LineEditor::Result::Refused:
        changed = false;
        services_.bell();
        break;
      case LineEditor::Result::Done: editing = false; break;
    }
  }
  view.show(editor);
  view.placeCursorAtEnd(editor.answer().size());
  screen.setCursorVisible(false);
  screen.setInsertCursor(false);
  screen.lineEnd();
  return editor.answer();
}

// "Overflow" takes the row that a plain redo passes over, so "Redo from
// start" and the prompt land on the same rows in both cases.
void Input::redo(bool overflow) {
  Screen& screen = services_.screen();
  if (overflow) screen.printText("Overflow", false);
  screen.lineEnd();
  screen.printText("Redo from start", true);
}

}  // namespace hv
