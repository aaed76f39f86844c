// Tests of the UTF-8 helpers: every length of character both ways, and each
// kind of byte sequence that is no character, whole and fed byte by byte.
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace hv {
namespace {

TEST(Utf8, EachLengthBothWays) {
  for (const char32_t c : {U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\u2502', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    std::string bytes;
    appendUtf8(bytes, c);
    std::size_t at = 0;
    char32_t back = 0;
    ASSERT_TRUE(decodeUtf8(bytes + "x", at, back)) << static_cast<unsigned>(c);
    EXPECT_EQ(back, c);
    EXPECT_EQ(at, bytes.size());
  }
  std::string bytes;
  appendUtf8(bytes, U'\u2502');
  EXPECT_EQ(bytes, "\xE2\x94\x82");
}

TEST(Utf8, WhatIsNoCharacter) {
  for (const std::string bytes :
       {"\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xC3", "\xC3x", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
        "\xED\xBF\xBF", "\xE2\x94", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFE", "\xFF"}) {
    std::size_t at = 0;
    char32_t c = 0;
    EXPECT_FALSE(decodeUtf8(bytes, at, c)) << testing::PrintToString(bytes);
    EXPECT_EQ(at, 0u);
    // Fed byte by byte, the decoder finds the fault at the same byte or
    // keeps waiting for a byte the string lacks.
    Utf8Decoder decoder;
    bool invalid = false;
    for (const char byte : bytes) {
      bool again = false;
      if (decoder.feed(static_cast<std::uint8_t>(byte), c, again) == Utf8Decoder::Result::Invalid) invalid = true;
      if (invalid) break;
    }
    EXPECT_TRUE(invalid || decoder.pending()) << testing::PrintToString(bytes);
  }
}

TEST(Utf8, ADecoderTakesAgainTheByteThatBreaksACharacter) {
  Utf8Decoder decoder;
  char32_t c = 0;
  bool again = false;
  EXPECT_EQ(decoder.feed(0xC3, c, again), Utf8Decoder::Result::Pending);
  EXPECT_EQ(decoder.feed(0xE2, c, again), Utf8Decoder::Result::Invalid);
  EXPECT_TRUE(again);
  EXPECT_EQ(decoder.feed(0xE2, c, again), Utf8Decoder::Result::Pending);
  EXPECT_EQ(decoder.feed(0x94, c, again), Utf8Decoder::Result::Pending);
  EXPECT_EQ(decoder.feed(0x82, c, again), Utf8Decoder::Result::Character);
  EXPECT_EQ(c, U'\u2502');
  EXPECT_EQ(decoder.feed(0x82, c, again), Utf8Decoder::Result::Invalid);
  EXPECT_FALSE(again) << "a stray continuation byte starts nothing";
}

}  // namespace
}  // namespace hv
