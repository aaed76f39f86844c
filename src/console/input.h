// The prompted inputs: the prompt, the answer typed in the line editor and
// shown as it is typed, and the value rules with "Redo from start".
#pragma once

#include <string>
#include <string_view>

namespace hv {

class ConsoleServices;

class Input {
 public:
  explicit Input(ConsoleServices& services);

  // The prompted line input: a text with its surrounding blanks removed.
  std::string inputLine(std::string_view prompt);
  // The prompted number input: a single-precision number.
  float inputNumber(std::string_view prompt);

 private:
  // Writes the prompt, lets the player edit an answer and makes the line end after it.
  std::string readAnswer(std::string_view prompt);
  // Shows a rejected answer's messages: a line end, the message rows, the prompt's new place.
  void redo(bool overflow);

  ConsoleServices& services_;
};

}  // namespace hv
