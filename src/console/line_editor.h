// The line editor: a pure object holding the answer being typed, the edit
// position and the insert mode. It knows no screen and no terminal; the
// prompted inputs feed it keys and show what it holds. Ctrl-C never reaches
// it: the console takes the break key for itself.
#pragma once

#include <cstddef>
#include <string>

#include "console/keys.h"

namespace hv {

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  enum class Result {
    Editing,  // the key was applied (or ignored); editing goes on
    Refused,  // the key was refused: ring the bell; editing goes on
    Done,     // Enter: the answer is complete
  };

  // Applies one key to the answer.
  Result apply(Key key);

  const std::string& answer() const { return answer_; }
  std::size_t position() const { return position_; }  // 0 to answer().size()
  bool insertMode() const { return insert_; }

 private:
  void put(std::uint8_t c);  // writes or inserts at the edit position; the caller checked the room

  std::string answer_;
  std::size_t position_ = 0;
  bool insert_ = false;
};

}  // namespace hv
