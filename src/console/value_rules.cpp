// The value rules of the prompted inputs. A line answer gives its text,
// unquoted or between double quotes; a number answer gives a single-precision
// number. The number syntax is checked here by hand, so the reading does not
// depend on the locale, and only a checked copy is converted.
#include "console/value_rules.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

namespace hv {

namespace {

// Whether byte `c` is a decimal digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether everything from `from` on is blanks.
bool onlyBlanksFrom(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] != ' ') {
      return false;
    }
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

// The power of ten of the leading digit of a number too large or too small
// for a double, roughly: enough to tell an overflow from an underflow.
long long roughDecimalExponent(std::string_view whole, std::string_view fraction, bool exponentNegative,
                               std::string_view exponentDigits) {
  long long exponent = 0;
  for (char c : exponentDigits) {
    exponent = exponent < 1'000'000'000 ? exponent * 10 + (c - '0') : exponent;
  }
  if (exponentNegative) {
    exponent = -exponent;
  }
  std::size_t firstWhole = whole.find_first_not_of('0');
  if (firstWhole != std::string_view::npos) {
    return exponent + static_cast<long long>(whole.size() - firstWhole) - 1;
  }
  std::size_t firstFraction = fraction.find_first_not_of('0');
  return exponent - static_cast<long long>(firstFraction) - 1;
}

}  // namespace

// Takes the text out of a line answer, or says why the answer is redone.
LineValue extractLineValue(std::string_view answer) {
  std::size_t start = answer.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) {
    return {};
  }
  if (answer[start] == '"') {
    std::size_t close = answer.find('"', start + 1);
    if (close == std::string_view::npos) {
      return {AnswerProblem::None, std::string(answer.substr(start + 1))};
    }
    if (!onlyBlanksFrom(answer, close + 1)) {
      return {AnswerProblem::Redo, {}};
    }
    return {AnswerProblem::None, std::string(answer.substr(start + 1, close - start - 1))};
  }
  std::string_view rest = answer.substr(start);
  if (rest.find(',') != std::string_view::npos) {
    return {AnswerProblem::Redo, {}};
  }
  return {AnswerProblem::None, std::string(rest.substr(0, rest.find_last_not_of(' ') + 1))};
}

// Reads a number answer: a sign, digits with a decimal point, an exponent
// with E or D; only blanks after it; beyond the single-precision range is an overflow.
NumberValue extractNumberValue(std::string_view answer) {
  std::size_t at = 0;
  while (at < answer.size() && answer[at] == ' ') {
    ++at;
  }
  if (at == answer.size()) {
    return {};
  }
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
  if (whole.empty() && fraction.empty()) {
    return redo;
  }
  bool exponentNegative = false;
  std::string_view exponentDigits;
  if (at < answer.size() && (answer[at] == 'E' || answer[at] == 'e' || answer[at] == 'D' || answer[at] == 'd')) {
    ++at;
    if (at < answer.size() && (answer[at] == '+' || answer[at] == '-')) {
      exponentNegative = answer[at] == '-';
      ++at;
    }
    exponentDigits = takeDigits(answer, at);
    if (exponentDigits.empty()) {
      return redo;
    }
  }
  if (!onlyBlanksFrom(answer, at)) {
    return redo;
  }

  std::string checked;
  checked += whole.empty() ? std::string_view("0") : whole;
  checked += '.';
  checked += fraction.empty() ? std::string_view("0") : fraction;
  if (!exponentDigits.empty()) {
    checked += exponentNegative ? "e-" : "e";
    checked += exponentDigits;
  }
  double magnitude = 0;
  auto [end, error] = std::from_chars(checked.data(), checked.data() + checked.size(), magnitude);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    if (roughDecimalExponent(whole, fraction, exponentNegative, exponentDigits) > 0) {
      return {AnswerProblem::Overflow, 0};
    }
    magnitude = 0;
  } else if (error != std::errc{}) {
    return redo;
  }
  if (magnitude > FLT_MAX) {
    return {AnswerProblem::Overflow, 0};
  }
  float number = static_cast<float>(magnitude);
  return {AnswerProblem::None, negative && number != 0 ? -number : number};
}

}  // namespace hv
