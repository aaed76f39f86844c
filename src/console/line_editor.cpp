// The line editor's keys: writing and inserting characters, the erasing keys,
// the moves by character, word and end, the insert switch and the tab. The
// answer never grows past 255 characters; a key that would make it do so is
// refused, as is any key without a meaning here.
#include "console/line_editor.h"

namespace hv {

namespace {

// Whether byte `c` is a blank, the only separator of words.
bool isBlank(char c) { return c == ' '; }

}  // namespace

// Applies one key and says whether editing goes on, was refused or is done.
LineEditor::Result LineEditor::apply(Key key) {
  // Writing a character lengthens the answer in insert mode or at its end.
  auto hasRoom = [this] { return answer_.size() < kMaxLength || (!insert_ && position_ < answer_.size()); };

  switch (key.code) {
    case KeyCode::Character:
      if (key.byte < 32) return Result::Refused;
      if (!hasRoom()) return Result::Refused;
      put(key.byte);
      return Result::Editing;

    case KeyCode::Tab: {
      if (!hasRoom()) return Result::Refused;
      do {
        put(' ');
      } while (position_ % 8 != 0 && hasRoom());
      return Result::Editing;
    }

    case KeyCode::Enter: return Result::Done;

    case KeyCode::Backspace:
      if (position_ > 0) {
        --position_;
        answer_.erase(position_, 1);
      } else if (!answer_.empty()) {
        answer_.erase(0, 1);
      }
      return Result::Editing;

    case KeyCode::Delete:
      if (position_ < answer_.size()) answer_.erase(position_, 1);
      return Result::Editing;

    case KeyCode::Insert: insert_ = !insert_; return Result::Editing;

    case KeyCode::Left:
      if (position_ > 0) --position_;
      break;

    case KeyCode::Right:
      if (position_ < answer_.size()) ++position_;
      break;

    case KeyCode::CtrlLeft:
      while (position_ > 0 && isBlank(answer_[position_ - 1])) {
        --position_;
      }
      while (position_ > 0 && !isBlank(answer_[position_ - 1])) {
        --position_;
      }
      break;

    case KeyCode::CtrlRight:
      while (position_ < answer_.size() && !isBlank(answer_[position_])) {
        ++position_;
      }
      while (position_ < answer_.size() && isBlank(answer_[position_])) {
        ++position_;
      }
      break;

    case KeyCode::Home: position_ = 0; break;

    case KeyCode::End: position_ = answer_.size(); break;

    case KeyCode::Escape:
      answer_.clear();
      position_ = 0;
      break;

    case KeyCode::CtrlEnd: answer_.erase(position_); break;

    // F1 and the break key are the console's; the other function keys mean nothing here.
    case KeyCode::F1:
    case KeyCode::Break:
    case KeyCode::OtherFunction: return Result::Editing;

    case KeyCode::Control:
    case KeyCode::Up:
    case KeyCode::Down:
    case KeyCode::PageUp:
    case KeyCode::PageDown: return Result::Refused;
  }
  // The moves and the erasing keys that end here switch insert mode off.
  insert_ = false;
  return Result::Editing;
}

// Writes `c` over the character at the edit position, or inserts it there in insert mode.
void LineEditor::put(std::uint8_t c) {
  char ch = static_cast<char>(c);
  if (insert_ || position_ == answer_.size()) {
    answer_.insert(position_, 1, ch);
  } else {
    answer_[position_] = ch;
  }
  ++position_;
}

}  // namespace hv
