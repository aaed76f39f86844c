// The flow-test harness.
#include "support/game_harness.h"

#include <cstdlib>

namespace hv::test {

std::vector<RecordingOutput::Scheduled> RecordingOutput::tones() const {
  std::vector<Scheduled> result;
  for (const Scheduled& s : scheduled) {
    if (s.element.frequencyHz != 0) result.push_back(s);
  }
  return result;
}

double ChosenVerses::randomFraction() {
  const int verse = verses.at(std::min(next_, verses.size() - 1));
  ++next_;
  // The middle of the verse's hundredth of [0, 1).
  return (verse - 0.5) / 100.0;
}

std::string titleText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "TITLE LINE " + std::to_string(n) + "\r\n";
  return text;
}

GameHarness::GameHarness(std::optional<std::string> title)
    : folder(folder_.path()), previousFolder_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
  if (title) folder_.writeFile("HMX.TXT", *title);
}

GameHarness::~GameHarness() { std::filesystem::current_path(previousFolder_); }

ProgramEnd GameHarness::run() {
  try {
    game.runGame();
  } catch (const ProgramEnd& end) {
    return end;
  }
}

std::string GameHarness::row(int r) const {
  std::string text = console.screen().rowText(r);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

double GameHarness::seconds() const { return std::chrono::duration<double>(terminal.now().time_since_epoch()).count(); }

}  // namespace hv::test
