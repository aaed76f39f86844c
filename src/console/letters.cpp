// The game's letters: one table of the accented letters that code page 437
// holds, and the per-byte tables of case and vowels built from it when the
// program is compiled.
#include "console/letters.h"

#include <array>

namespace hv {
namespace {

struct AccentedLetter {
  std::uint8_t byte;       // its byte in code page 437
  char32_t glyph;          // the Unicode code point it shows as
  std::uint8_t otherCase;  // the byte of its other case, or its own byte when the set holds none
  bool vowel;
  char base;      // the letter it is written with a combining accent on, or 0
  char32_t mark;  // that combining accent
};

// Every accented letter of code page 437. The Greek letters of bytes 224 to
// 239 are left out: a Greek verse cannot be written with half an alphabet.
// clang-format off
constexpr AccentedLetter kAccentedLetters[] = {
    {0x80, U'\u00C7', 0x87, false, 'C', U'\u0327'},  // Ç
    {0x81, U'\u00FC', 0x9A, true,  'u', U'\u0308'},  // ü
    {0x82, U'\u00E9', 0x90, true,  'e', U'\u0301'},  // é
    {0x83, U'\u00E2', 0x83, true,  'a', U'\u0302'},  // â
    {0x84, U'\u00E4', 0x8E, true,  'a', U'\u0308'},  // ä
    {0x85, U'\u00E0', 0x85, true,  'a', U'\u0300'},  // à
    {0x86, U'\u00E5', 0x8F, true,  'a', U'\u030A'},  // å
    {0x87, U'\u00E7', 0x80, false, 'c', U'\u0327'},  // ç
    {0x88, U'\u00EA', 0x88, true,  'e', U'\u0302'},  // ê
    {0x89, U'\u00EB', 0x89, true,  'e', U'\u0308'},  // ë
    {0x8A, U'\u00E8', 0x8A, true,  'e', U'\u0300'},  // è
    {0x8B, U'\u00EF', 0x8B, true,  'i', U'\u0308'},  // ï
    {0x8C, U'\u00EE', 0x8C, true,  'i', U'\u0302'},  // î
    {0x8D, U'\u00EC', 0x8D, true,  'i', U'\u0300'},  // ì
    {0x8E, U'\u00C4', 0x84, true,  'A', U'\u0308'},  // Ä
    {0x8F, U'\u00C5', 0x86, true,  'A', U'\u030A'},  // Å
    {0x90, U'\u00C9', 0x82, true,  'E', U'\u0301'},  // É
    {0x91, U'\u00E6', 0x92, true,  0,   0},          // æ
    {0x92, U'\u00C6', 0x91, true,  0,   0},          // Æ
    {0x93, U'\u00F4', 0x93, true,  'o', U'\u0302'},  // ô
    {0x94, U'\u00F6', 0x99, true,  'o', U'\u0308'},  // ö
    {0x95, U'\u00F2', 0x95, true,  'o', U'\u0300'},  // ò
    {0x96, U'\u00FB', 0x96, true,  'u', U'\u0302'},  // û
    {0x97, U'\u00F9', 0x97, true,  'u', U'\u0300'},  // ù
    {0x98, U'\u00FF', 0x98, false, 'y', U'\u0308'},  // ÿ
    {0x99, U'\u00D6', 0x94, true,  'O', U'\u0308'},  // Ö
    {0x9A, U'\u00DC', 0x81, true,  'U', U'\u0308'},  // Ü
    {0xA0, U'\u00E1', 0xA0, true,  'a', U'\u0301'},  // á
    {0xA1, U'\u00ED', 0xA1, true,  'i', U'\u0301'},  // í
    {0xA2, U'\u00F3', 0xA2, true,  'o', U'\u0301'},  // ó
    {0xA3, U'\u00FA', 0xA3, true,  'u', U'\u0301'},  // ú
    {0xA4, U'\u00F1', 0xA5, false, 'n', U'\u0303'},  // ñ
    {0xA5, U'\u00D1', 0xA4, false, 'N', U'\u0303'},  // Ñ
    {0xE1, U'\u00DF', 0xE1, false, 0,   0},          // ß
};
// clang-format on

// What the game knows of each byte.
struct ByteTables {
  std::array<bool, 256> letter{};
  std::array<bool, 256> vowel{};
  std::array<std::uint8_t, 256> upper{};
  std::array<std::uint8_t, 256> lower{};
  std::array<std::uint8_t, 64> fromLatin1{};  // U+00C0 to U+00FF: the byte of the letter, or 0
};

constexpr ByteTables makeTables() {
  ByteTables t;
  for (int b = 0; b < 256; ++b) {
    t.upper[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    t.lower[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
  }
  for (int b = 'A'; b <= 'Z'; ++b) {
    const auto capital = static_cast<std::size_t>(b);
    const auto small = static_cast<std::size_t>(b - 'A' + 'a');
    t.letter[capital] = t.letter[small] = true;
    t.upper[small] = static_cast<std::uint8_t>(capital);
    t.lower[capital] = static_cast<std::uint8_t>(small);
  }
  for (const char c : {'A', 'E', 'I', 'O', 'U', 'a', 'e', 'i', 'o', 'u'}) t.vowel[static_cast<std::size_t>(c)] = true;
  for (const AccentedLetter& a : kAccentedLetters) {
    t.letter[a.byte] = true;
    t.vowel[a.byte] = a.vowel;
    t.fromLatin1[a.glyph - 0xC0] = a.byte;
    // Latin-1 puts its capitals below U+00DF and its small letters from there on.
    if (a.glyph < 0xDF) {
      t.lower[a.byte] = a.otherCase;
    } else {
      t.upper[a.byte] = a.otherCase;
    }
  }
  return t;
}

constexpr ByteTables kTables = makeTables();

}  // namespace

bool isLetter(std::uint8_t b) { return kTables.letter[b]; }

std::uint8_t upperCaseOf(std::uint8_t b) { return kTables.upper[b]; }

std::uint8_t lowerCaseOf(std::uint8_t b) { return kTables.lower[b]; }

bool isVowel(std::uint8_t b) { return kTables.vowel[b]; }

std::uint8_t letterFromUnicode(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return static_cast<std::uint8_t>(c);
  if (c >= 0xC0 && c <= 0xFF) return kTables.fromLatin1[c - 0xC0];
  return 0;
}

// Looks the pair up among the accented letters.
char32_t composeLetter(char32_t base, char32_t mark) {
  for (const AccentedLetter& a : kAccentedLetters) {
    if (a.base != 0 && static_cast<char32_t>(a.base) == base && a.mark == mark) return a.glyph;
  }
  return 0;
}

}  // namespace hv
