// Tests of the value rules: tables of answers with the text or number they
// give, or the reason they are redone.
#include "console/value_rules.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(ValueRules, LineAnswers) {
  struct Case {
    const char* answer;
    AnswerProblem problem;
    // Compared only when the problem is None, so the empty text in the redo rows is filler and
    // claims nothing about the value returned.
    const char* text;
  };
  const auto ok = AnswerProblem::None;
  const auto redo = AnswerProblem::Redo;
  // Blanks, tabs and newlines before the text are dropped, but a tab at the end stays: "x\t" keeps
  // it. A quote counts only as the first character after the blanks: a"b keeps its quote, while
  // "a, b" in quotes loses them and may hold a comma. A comma outside quotes, or text after the
  // closing quote, means redo.
  const Case cases[] = {
      {"", ok, ""},
      {"    ", ok, ""},
      {"  a b  ", ok, "a b"},
      {"\t\n x", ok, "x"},
      {"Yes", ok, "Yes"},
      {"x\t", ok, "x\t"},
      {"a\"b", ok, "a\"b"},
      {"\"a, b\"", ok, "a, b"},
      {"  \" q \"   ", ok, " q "},
      {"\"open, quote", ok, "open, quote"},
      {"\"\"", ok, ""},
      {"a, b", redo, ""},
      {",", redo, ""},
      {"\"a\" x", redo, ""},
      {"\"a\",", redo, ""},
  };
  for (const auto& c : cases) {
    LineValue value = extractLineValue(c.answer);
    EXPECT_EQ(value.problem, c.problem) << '[' << c.answer << ']';
    if (c.problem == ok) {
      EXPECT_EQ(value.text, c.text) << '[' << c.answer << ']';
    }
  }
}

TEST(ValueRules, NumberAnswers) {
  struct Case {
    const char* answer;
    AnswerProblem problem;
    float number;
  };
  const auto ok = AnswerProblem::None;
  const auto redo = AnswerProblem::Redo;
  // The limit is that of a float: 3.4e38 passes and 1e39 overflows with either sign. A number too
  // small is no problem and gives 0, as 1e-400 shows.
  const auto overflow = AnswerProblem::Overflow;
  // clang-format off
  const Case cases[] = {
      {"", ok, 0},          {"   ", ok, 0},         {"2", ok, 2},          {"+1", ok, 1},
      {"1.0", ok, 1},       {"01", ok, 1},         {" 3  ", ok, 3},       {"-3.5", ok, -3.5f},
      {".5", ok, 0.5f},     {"5.", ok, 5},         {"1e3", ok, 1000},     {"1.5D2", ok, 150},
      {"25e-1", ok, 2.5f},  {"2E+1", ok, 20},      {"3.4e38", ok, 3.4e38f}, {"1e-400", ok, 0},
      {"2a", redo, 0},      {"word", redo, 0},     {"1,2", redo, 0},      {"1-", redo, 0},
      {"+", redo, 0},       {".", redo, 0},        {"1e", redo, 0},       {"1e+", redo, 0},
      {"- 1", redo, 0},     {"1 2", redo, 0},      {"\t1", redo, 0},      {"1..2", redo, 0},
      {"1e39", overflow, 0}, {"-1e39", overflow, 0}, {"1e400", overflow, 0},
      // Long digit runs and exponents far beyond any range.
      {"123456789012345678901234567890", ok, 1.2345679e29f},
      {"0.0000000000000000000000000000000000000000000001e46", ok, 1},
      {"0.000e999999999999", ok, 0}, {"1e-999999999999", ok, 0}, {"1e999999999999", overflow, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    NumberValue value = extractNumberValue(c.answer);
    EXPECT_EQ(value.problem, c.problem) << '[' << c.answer << ']';
    if (c.problem == ok) {
      // Allows four units in the last place, since most decimal fractions have no exact float.
      EXPECT_FLOAT_EQ(value.number, c.number) << '[' << c.answer << ']';
    }
  }
}

}  // namespace
}  // namespace hv
