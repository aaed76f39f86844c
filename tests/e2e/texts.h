// What the end-to-end tests, the audio tests and the benchmark share of the
// game's screens: its prompts as they show, title files of distinct lines,
// and (from the console) the UTF-8 of the emulated screen's characters. No
// test framework in here: the pseudo-terminal harness and the benchmark include it too.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/utf8.h"

namespace hv::e2e {

// The level screen: its menu (row 12, from column 22) and its prompt (row
// 14, from column 26), the answer starting just after the prompt.
inline constexpr std::string_view kLevelMenu = "1. NOVICE     2. ADVANCED     3. EXPERT";
inline constexpr std::string_view kLevelPrompt = "SELECT LEVEL (1, 2 OR 3): ";
inline constexpr int kLevelAnswerColumn = 26 + static_cast<int>(kLevelPrompt.size());
// The action menu's prompt (row 20, from column 28).
inline constexpr std::string_view kActionPrompt = "SELECT ACTION: ";
// The play-again prompt (row 22, from column 23).
inline constexpr std::string_view kPlayAgainPrompt = "WOULD YOU LIKE TO PLAY AGAIN? ";
// The last line of a fatal report and of the break ending.
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

// Title line `number`, which no other title line contains: "TITLE LINE 01 OF THE TEST FILE".
inline std::string titleLine(int number) {
  char text[64];
  std::snprintf(text, sizeof text, "TITLE LINE %02d OF THE TEST FILE", number);
  return text;
}

// Title lines `first` to `last`.
inline std::vector<std::string> titleLines(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back(titleLine(n));
  return lines;
}

// The lines joined with CR LF, each line ended: the bytes of a title file.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A title file of title lines 1 to `count`; 22, as many as the title shows, by default.
inline std::string titleFile(int count = 22) { return crlfLines(titleLines(1, count)); }

}  // namespace hv::e2e
