// The game's letters, as bytes of code page 437 (the screen's character set):
// A to Z, a to z and the accented letters the set holds. Each letter has its
// other case where the set holds one (é and É) and is its own other case
// where it does not (á has no capital); vowels are A, E, I, O and U with or
// without an accent, in either case.
#pragma once

#include <cstdint>

namespace hv {

// Whether byte `b` is a letter of the game.
bool isLetter(std::uint8_t b);
// The capital of letter `b`; every other byte, and a letter without a capital, stays.
std::uint8_t upperCaseOf(std::uint8_t b);
// The small letter of capital `b`; every other byte, and a capital without a small letter, stays.
std::uint8_t lowerCaseOf(std::uint8_t b);
// Whether byte `b` is a vowel: A, E, I, O or U in either case, with any accent
// the set holds (ì, ò and ù too), and å, æ and their capitals; ÿ is not, as y is not.
bool isVowel(std::uint8_t b);
// The byte of the letter that Unicode code point `c` writes, or 0 when the
// game has no such letter.
std::uint8_t letterFromUnicode(char32_t c);
// The letter that `base` (A to Z or a to z) with the combining accent `mark`
// (U+0300 to U+036F) writes, as a Unicode code point, or 0 when the game has no such letter.
char32_t composeLetter(char32_t base, char32_t mark);

}  // namespace hv
