// Flow tests of puzzles drawn from a verse file of the player's own, with
// accented letters: the board hides them, a letter turn uncovers both cases
// of a letter that has two and only itself of one that has one, an accented
// vowel costs the vowel charge, and a guess ignores the case of both kinds.
#include <gtest/gtest.h>

#include <stdexcept>

#include "console/cp437.h"
#include "support/game_harness.h"
#include "verses/verse_file.h"

namespace hv::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kSpaceBar = "PRESS SPACE BAR TO CONTINUE";

// Two verses; the puzzles draw the second. É and é, Ñ and ñ have two cases
// in code page 437, á, ó and í only one.
constexpr std::string_view kVerseFile =
    "# Our own verses\n"
    "Juan 11:35 | Y lloró Jesús\n"
    "Éxodo 3:14 | Y él respondió Él es el Señor | mañana ÑU irá a él\n";

class OwnVerses : public testing::Test {
 protected:
  OwnVerses() {
    if (!reading.ok()) throw std::runtime_error(describeFaults("verses", reading));
    h.useVerses(reading.verses.verses());
    h.verses.verses = {2};
  }
  // The player answers the level screen once the intro tune has died away.
  void start(int level) { h.terminal.typeAfter(kAfterTheIntroTune, std::to_string(level) + "\r"); }
  // A letter turn selecting `selection` (UTF-8), ended by the space bar.
  void letter(std::string_view selection) { h.terminal.type("A\r").type(cp437Text(selection) + "\r").type(" "); }
  void guess(std::string_view line1, std::string_view line2) {
    h.terminal.type("B\r").type(cp437Text(line1) + "\r").type(cp437Text(line2) + "\r");
  }
  const FakeTerminal::Frame& frameShowing(int row, std::string_view utf8) {
    const auto* frame = h.terminal.firstFrameShowing(row, cp437Text(utf8));
    if (frame == nullptr) throw std::runtime_error("no frame shows " + std::string(utf8));
    return *frame;
  }
  // `length` cells of `row` from `column`, in UTF-8 for the messages of a failure.
  static std::string cells(const Screen& screen, int row, int column, std::size_t length) {
    const std::string bytes = screen.rowText(row).substr(static_cast<std::size_t>(column - 1), length);
    std::string text;
    for (const char byte : bytes) {
      const char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(byte));
      if (glyph < 0x80) {
        text += static_cast<char>(glyph);
      } else {  // two bytes of UTF-8 are enough for the letters here
        text += static_cast<char>(0xC0 | (glyph >> 6));
        text += static_cast<char>(0x80 | (glyph & 0x3F));
      }
    }
    return text;
  }

  const VerseFileReading reading = readVerseFile(kVerseFile);
  GameHarness h;
};

TEST_F(OwnVerses, AWholePuzzleWonWithAccentedLettersInBothCases) {
  start(1);
  letter("é");  // É and é, and the vowel charge
  letter("ñ");  // ñ and Ñ
  letter("a");  // a, not á
  letter("á");  // á alone, and the vowel charge
  guess("Y ÉL RESPONDIó ÉL ES EL SEÑOR", "mañana ñu irá a él");
  h.terminal.type("k").press(Key::of(KeyCode::F1)).type("\r");
  h.run();

  const auto& board = frameShowing(13, "- -- --------- -- -- -- -----");
  EXPECT_EQ(cells(board.screen, 14, 13, 18), "------ -- --- - --");

  const auto& e = frameShowing(20, "CORRECT! THERE ARE  3  É'S.");
  EXPECT_EQ(cells(e.screen, 13, 13, 29), "- é- --------- É- -- -- -----");
  EXPECT_EQ(cells(e.screen, 14, 13, 18), "------ -- --- - é-");
  EXPECT_EQ(cells(e.screen, 6, 67, 3), " 1 ");

  const auto& n = frameShowing(20, "CORRECT! THERE ARE  3  Ñ'S.");
  EXPECT_EQ(cells(n.screen, 13, 13, 29), "- é- --------- É- -- -- --ñ--");
  EXPECT_EQ(cells(n.screen, 14, 13, 18), "--ñ--- Ñ- --- - é-");
  EXPECT_EQ(cells(n.screen, 6, 67, 3), " 1 ");

  const auto& a = frameShowing(20, "CORRECT! THERE ARE  4  A'S.");
  EXPECT_EQ(cells(a.screen, 14, 13, 18), "-aña-a Ñ- --- a é-");
  EXPECT_EQ(cells(a.screen, 6, 67, 3), " 2 ");

  const auto& aAcute = frameShowing(20, "CORRECT! THERE IS 1 á.");
  EXPECT_EQ(cells(aAcute.screen, 14, 13, 18), "-aña-a Ñ- --á a é-");
  EXPECT_EQ(cells(aAcute.screen, 6, 67, 3), " 3 ");

  const auto& win = frameShowing(22, "CONGRATULATIONS! YOU GOT IT!  PRESS SPACE BAR TO CONTINUE.");
  EXPECT_EQ(cells(win.screen, 13, 13, 29), "Y él respondió Él es el Señor");
  EXPECT_EQ(cells(win.screen, 14, 13, 18), "mañana ÑU irá a él");
  EXPECT_EQ(cells(win.screen, 16, 13, 10), "Éxodo 3:14");
  EXPECT_EQ(h.game.state().demerits, 3);
}

TEST_F(OwnVerses, AWholePuzzleLostOnAnAccentedVowelAndAGuessWithoutAccents) {
  start(3);
  letter("í");  // not held: the vowel charge and the miss
  guess("Y el respondio El es el Senor", "manana NU ira a el");
  h.terminal.type(" ").type("n\r");
  EXPECT_EQ(h.run().status, 0);

  const auto& miss = frameShowing(20, "OOPS, THERE ARE NO í'S. ");
  EXPECT_EQ(cells(miss.screen, 6, 67, 3), " 2 ");
  EXPECT_EQ(cells(miss.screen, 22, 28, 27), kSpaceBar);

  const auto& lost = frameShowing(22, "THAT WAS YOUR LAST CHANCE. BETTER LUCK NEXT TIME.");
  EXPECT_EQ(cells(lost.screen, 6, 67, 3), " 3 ");
  EXPECT_EQ(cells(lost.screen, 13, 13, 29), "Y él respondió Él es el Señor");
  EXPECT_EQ(cells(lost.screen, 14, 13, 18), "mañana ÑU irá a él");
  EXPECT_EQ(cells(lost.screen, 16, 13, 10), "Éxodo 3:14");
  EXPECT_EQ(h.game.state().demerits, 3);
}

}  // namespace
}  // namespace hv::test
