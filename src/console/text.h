// Text operations on byte strings of code page 437. Positions are 1-based;
// casing changes only the letters that have another case (console/letters.h):
// a to z and A to Z, and the accented pairs such as é and É.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hv {

// A copy in which every small letter that has a capital becomes it (a to z become A to Z).
std::string upperCase(std::string_view text);
// A copy in which every capital becomes its small letter (A to Z become a to z).
std::string lowerCase(std::string_view text);
// The position of the first occurrence of `wanted` in `text`, or 0; the empty
// text is found at 1 in a non-empty text, and nothing is found in the empty text.
std::size_t findText(std::string_view text, std::string_view wanted);
// At most `count` characters from `start` on; empty when start lies beyond the end.
std::string midText(std::string_view text, std::size_t start, std::size_t count);
// Replaces characters of `target` from `start` by the first ones of `source`;
// the target's length never changes. Returns false (the caller's "Illegal
// function call") when start is below 1 or beyond the target's end.
bool overwriteText(std::string& target, std::size_t start, std::size_t count, std::string_view source);
// The number of characters.
std::size_t textLength(std::string_view text);

}  // namespace hv
