// The value rules of the prompted inputs. A line answer gives its text,
// unquoted or between double quotes; a number answer gives a single-precision
// number. The number syntax is checked here by hand, and only a checked copy,
// written without a decimal point, is converted: so the reading does not
// depend on the locale's decimal point.
#include "console/value_rules.h"

#include <cfloat>
#include <cstdlib>
#include <string>

namespace hv {

namespace {

// Whether byte `c` is a decimal digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether everything from `from` on is blanks.
bool onlyBlanksFrom(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

// Takes a run of digits from `text` at `at`, moving `at` past it.
std::string_view takeDigits(std::string_view text, std::size_t& at) {
  std::size_t start = at;
  while (at < text.size() && isDigit(text[at])) {
    ++at;
  }
  return text.substr(start, at - start);
}

// The decimal exponent written after a number's digits: huge exponents are
// held at a billion, which already puts any answer far beyond the range of a
// double either way.
long long exponentValue(bool negative, std::string_view digits) {
  long long exponent = 0;
  for (char c : digits) {
    exponent = exponent < 1'000'000'000 ? exponent * 10 + (c - '0') : exponent;
  }
  return negative ? -exponent : exponent;
}

}  // namespace

// Takes the text out of a line answer, or says why the answer is redone.
LineValue extractLineValue(std::string_view answer) {
  std::size_t start = answer.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  if (answer[start] == '"') {
    std::size_t close = answer.find('"', start + 1);
    if (close == std::string_view::npos) return {AnswerProblem::None, std::string(answer.substr(start + 1))};
    if (!onlyBlanksFrom(answer, close + 1)) return {AnswerProblem::Redo, {}};
    return {AnswerProblem::None, std::string(answer.substr(start + 1, close - start - 1))};
  }
  std::string_view rest = answer.substr(start);
  if (rest.find(',') != std::string_view::npos) return {AnswerProblem::Redo, {}};
  return {AnswerProblem::None, std::string(rest.substr(0, rest.find_last_not_of(' ') + 1))};
}

// Reads a number answer: a sign, digits with a decimal point, an exponent
// with E or D; only blanks after it; beyond the single-precision range is an overflow.
NumberValue extractNumberValue(std::string_view answer) {
  std::size_t at = 0;
  while (at < answer.size() && answer[at] == ' ') {
    ++at;
  }
  if (at == answer.size()) return {};
  const NumberValue redo{AnswerProblem::Redo, 0};

  bool negative = false;
  if (answer[at] == '+' || answer[at] == '-') {
    negative = answer[at] == '-';
    ++at;
  }
  std::string_view whole = takeDigits(answer, at);
  std::string_view fraction;
  if (at < answer.size() && answer[at] == '.') {
    ++at;
    fraction = takeDigits(answer, at);
  }
  if (whole.empty() && fraction.empty()) return redo;
  bool exponentNegative = false;
  std::string_view exponentDigits;
  if (at < answer.size() && (answer[at] == 'E' || answer[at] == 'e' || answer[at] == 'D' || answer[at] == 'd')) {
    ++at;
    if (at < answer.size() && (answer[at] == '+' || answer[at] == '-')) {
      exponentNegative = answer[at] == '-';
      ++at;
    }
    exponentDigits = takeDigits(answer, at);
    if (exponentDigits.empty()) return redo;
  }
  if (!onlyBlanksFrom(answer, at)) return redo;

  // The digits as one integer and a power of ten, such as "125e-1" for
  // 12.5: with no decimal point in it, strtod reads it the same in every
  // locale. A number that is all zeros is zero, whatever its exponent.
  const std::string digits = std::string(whole) + std::string(fraction);
  if (digits.find_first_not_of('0') == std::string::npos) return {AnswerProblem::None, 0};
  const long long exponent = exponentValue(exponentNegative, exponentDigits);
  const std::string checked = digits + "e" + std::to_string(exponent - static_cast<long long>(fraction.size()));
  // Beyond a double's range strtod gives infinity; below it, zero or a
  // double denormal, which is zero as a single-precision number.
  const double magnitude = std::strtod(checked.c_str(), nullptr);
  if (!(magnitude <= FLT_MAX)) return {AnswerProblem::Overflow, 0};
  float number = static_cast<float>(magnitude);
  return {AnswerProblem::None, negative && number != 0 ? -number : number};
}

}  // namespace hv
