// Tests of the game's letters over all 256 bytes: which are letters, which
// pairs change case, which are vowels, and the way from Unicode to a letter.
#include "console/letters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "console/cp437.h"

namespace hv {
namespace {

// The accented letters of code page 437 and the capitals of those that have one.
const std::set<int> kAccented = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B,
                                 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
                                 0x98, 0x99, 0x9A, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xE1};
// small -> capital: ç Ç, ü Ü, é É, ä Ä, å Å, æ Æ, ö Ö, ñ Ñ.
const std::map<int, int> kCapitals = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                      {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
// á à â ä å æ é è ê ë í ì î ï ó ò ô ö ú ù û ü and the capitals Ä Å Æ É Ö Ü.
const std::set<int> kAccentedVowels = {0xA0, 0x85, 0x83, 0x84, 0x86, 0x91, 0x82, 0x8A, 0x88, 0x89,
                                       0xA1, 0x8D, 0x8C, 0x8B, 0xA2, 0x95, 0x93, 0x94, 0xA3, 0x97,
                                       0x96, 0x81, 0x8E, 0x8F, 0x92, 0x90, 0x99, 0x9A};

TEST(Letters, EveryByteHasTheCaseAndKindItsGlyphHas) {
  std::map<int, int> capitals = kCapitals;
  for (int c = 'a'; c <= 'z'; ++c) capitals[c] = c - 'a' + 'A';
  std::map<int, int> smalls;
  for (const auto& [small, capital] : capitals) smalls[capital] = small;

  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const auto byte = static_cast<std::uint8_t>(b);
    const bool ascii = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    EXPECT_EQ(isLetter(byte), ascii || kAccented.count(b) == 1);
    EXPECT_EQ(upperCaseOf(byte), capitals.count(b) == 1 ? capitals[b] : b);
    EXPECT_EQ(lowerCaseOf(byte), smalls.count(b) == 1 ? smalls[b] : b);
    const bool plainVowel =
        b < 128 && std::string_view("AEIOUaeiou").find(static_cast<char>(b)) != std::string_view::npos;
    EXPECT_EQ(isVowel(byte), plainVowel || kAccentedVowels.count(b) == 1);
    // A letter is reached from its own glyph, and nothing else is.
    const char32_t glyph = cp437Glyph(byte);
    EXPECT_EQ(letterFromUnicode(glyph), isLetter(byte) ? b : 0);
  }
  EXPECT_EQ(letterFromUnicode(U'\u00C1'), 0);  // Á: no capital of á in code page 437
  EXPECT_EQ(letterFromUnicode(U'\u0151'), 0);  // ő
  EXPECT_EQ(letterFromUnicode(U'\u03B1'), 0);  // α: the Greek letters are left out
}

TEST(Letters, ALetterAndItsCombiningAccentMakeTheAccentedLetter) {
  EXPECT_EQ(composeLetter(U'e', U'\u0301'), U'\u00E9');  // é
  EXPECT_EQ(composeLetter(U'E', U'\u0301'), U'\u00C9');  // É
  EXPECT_EQ(composeLetter(U'n', U'\u0303'), U'\u00F1');  // ñ
  EXPECT_EQ(composeLetter(U'C', U'\u0327'), U'\u00C7');  // Ç
  EXPECT_EQ(composeLetter(U'A', U'\u0301'), 0);          // Á is not in code page 437
  EXPECT_EQ(composeLetter(U'x', U'\u0301'), 0);
  EXPECT_EQ(composeLetter(U'\u00E9', U'\u0301'), 0);  // a second accent
}

}  // namespace
}  // namespace hv
