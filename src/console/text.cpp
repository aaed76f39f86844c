// The text operations of the game on byte strings: casing of the letters,
// finding, cutting out and overwriting with 1-based positions.
#include "console/text.h"

#include <algorithm>

#include "console/letters.h"

namespace hv {

// A copy in which each letter becomes its capital; every other byte stays.
std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(upperCaseOf(static_cast<std::uint8_t>(c)));
  return result;
}

// A copy in which each capital becomes its small letter; every other byte stays.
std::string lowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(lowerCaseOf(static_cast<std::uint8_t>(c)));
  return result;
}

// The 1-based position of the first occurrence of `wanted`, or 0.
std::size_t findText(std::string_view text, std::string_view wanted) {
  if (text.empty()) return 0;
  std::size_t found = text.find(wanted);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string midText(std::string_view text, std::size_t start, std::size_t count) {
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, count));
}

// Overwrites characters of `target` from `start` by the first ones of `source`, keeping its length.
bool overwriteText(std::string& target, std::size_t start, std::size_t count, std::string_view source) {
  if (start < 1 || start > target.size()) return false;
  std::size_t replaced = std::min({count, target.size() - (start - 1), source.size()});
  target.replace(start - 1, replaced, source.substr(0, replaced));
  return true;
}

// The number of characters, one per byte.
std::size_t textLength(std::string_view text) { return text.size(); }

}  // namespace hv
