// UTF-8: a code point's bytes, the decoding of one character of a string,
// and a decoder fed one byte at a time for text that comes in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hv {

// Appends code point `c` to `out` in UTF-8 (one to four bytes).
void appendUtf8(std::string& out, char32_t c);

// Decodes the UTF-8 character at `at` into `c` and moves `at` past it;
// false, leaving `at` as it was, when the byte at `at` starts no character
// (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a code point beyond U+10FFFF).
bool decodeUtf8(std::string_view bytes, std::size_t& at, char32_t& c);

// Decodes UTF-8 fed one byte at a time, by the rules of decodeUtf8.
class Utf8Decoder {
 public:
  enum class Result {
    Pending,    // a character has begun and takes more bytes
    Character,  // `c` is a whole character
    Invalid,    // the bytes since the last character start none; where the
                // byte fed cannot continue a character begun, it is to be fed
                // again (`again`), as it may start one of its own
  };
  Result feed(std::uint8_t byte, char32_t& c, bool& again);
  // Whether a character has begun and takes more bytes.
  bool pending() const { return following_ != 0; }
  // Forgets a character begun.
  void reset() { following_ = 0; }

 private:
  int following_ = 0;         // continuation bytes still to come
  char32_t code_ = 0;         // the bits gathered so far
  std::uint8_t low_ = 0x80;   // the range of the next continuation byte, which
  std::uint8_t high_ = 0xBF;  // the second byte narrows (overlongs, surrogates)
};

}  // namespace hv
