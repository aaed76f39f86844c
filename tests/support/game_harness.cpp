// The flow-test harness.
#include "support/game_harness.h"

#include <cstdlib>
#include <stdexcept>

#include "console/cp437.h"

namespace hv::test {

// Gives the flow tests their verse choice, text encoding, sound filter and game run. The harness
// works inside its own folder from construction to destruction, and a run ends when the game
// throws ProgramEnd, after which tests read the screen and clock.
std::vector<RecordingOutput::Scheduled> RecordingOutput::tones() const {
  std::vector<Scheduled> result;
  for (const Scheduled& s : scheduled) {
    if (s.element.frequencyHz != 0) result.push_back(s);
  }
  return result;
}

double ChosenVerses::randomFraction() {
  // Once the list is used up its last verse repeats: {5, 9} gives 5, 9, 9. With listSize 10, verse
  // 3 yields 0.25, the middle of 0.2 to 0.3.
  const int verse = verses.at(std::min(next_, verses.size() - 1));
  ++next_;
  // The middle of the verse's share of [0, 1).
  return (verse - 0.5) / static_cast<double>(listSize);
}

std::string titleText(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "TITLE LINE " + std::to_string(n) + "\r\n";
  return text;
}

std::string cp437Text(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    const auto first = static_cast<unsigned char>(text[i]);
    const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    // The shift drops the length bits of the lead byte: for C3 A9, C3 & 1F is 3, and the loop
    // makes it E9.
    char32_t c = length == 1 ? first : first & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (const auto byte = cp437FromUnicode(c)) {
      bytes += static_cast<char>(*byte);
    } else {
      throw std::invalid_argument("code page 437 has no U+" + std::to_string(static_cast<unsigned long>(c)));
    }
  }
  return bytes;
}

GameHarness::GameHarness(std::optional<std::string> title)
    : folder(folder_.path()), previousFolder_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
  if (title) folder_.writeFile("HMX.TXT", *title);
}

GameHarness::~GameHarness() { std::filesystem::current_path(previousFolder_); }

ProgramEnd GameHarness::run() {
  // Other exceptions, such as ScriptExhausted, are not caught here.
  try {
    game.runGame();
  } catch (const ProgramEnd& end) {
    return end;
  }
}

void GameHarness::useVerses(std::span<const VerseRecord> list) {
  game.useVerses(list);
  // Must match the game's list, because randomFraction divides by it.
  verses.listSize = list.size();
}

std::string GameHarness::row(int r) const {
  std::string text = console.screen().rowText(r);
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

double GameHarness::seconds() const { return std::chrono::duration<double>(terminal.now().time_since_epoch()).count(); }

}  // namespace hv::test
