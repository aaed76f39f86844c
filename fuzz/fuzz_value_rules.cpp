// Fuzz target of the value rules: random answers become texts and numbers
// without a crash; a number taken without a problem is finite, and a text
// taken without a problem is no longer than the answer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/value_rules.h"
#include "fuzz_check.h"

using hv::fuzz::check;

// Takes one answer as a text and as a number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const hv::LineValue line = hv::extractLineValue(answer);
  if (line.problem == hv::AnswerProblem::None) check(line.text.size() <= answer.size());
  const hv::NumberValue number = hv::extractNumberValue(answer);
  if (number.problem == hv::AnswerProblem::None) check(std::isfinite(number.number));
  return 0;
}
