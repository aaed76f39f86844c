// The value rules of the prompted inputs: how an answer, once typed, becomes
// the text or the number that the game receives, or why it is redone.
#pragma once

#include <string>
#include <string_view>

namespace hv {

enum class AnswerProblem {
  None,
  Redo,      // "Redo from start"
  Overflow,  // "Overflow", then "Redo from start"
};

struct LineValue {
  AnswerProblem problem = AnswerProblem::None;
  std::string text;
};

struct NumberValue {
  AnswerProblem problem = AnswerProblem::None;
  float number = 0;
};

// Leading blanks, tabs and line feeds skipped; a quoted value up to the next
// double quote (only blanks after it); otherwise the rest without trailing
// blanks, holding no comma.
LineValue extractLineValue(std::string_view answer);
// Leading blanks skipped; an optional sign, digits with an optional decimal
// point and an optional exponent; only blanks after it; empty is 0; beyond
// the single-precision range is an overflow.
NumberValue extractNumberValue(std::string_view answer);

}  // namespace hv
