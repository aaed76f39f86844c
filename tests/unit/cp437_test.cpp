// Tests of the code page 437 table: the pictures of the control bytes, the
// way back from a typed character, and the ASCII stand-ins.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace hv {
namespace {

// The table samples the edges as well as the middle: bytes 0 and 0xFF, both sides of the ASCII
// range, and control bytes that show as pictures.
TEST(Cp437, GlyphsOfSampleBytes) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0D, U'\u266A'}, {0x1A, U'\u2192'},
      {0x1F, U'\u25BC'}, {'A', U'A'},       {'~', U'~'},       {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    // The byte is printed as an int, since a std::uint8_t would be streamed as a raw character.
    EXPECT_EQ(cp437Glyph(c.byte), c.glyph) << int(c.byte);
  }
}

TEST(Cp437, NoByteShowsAsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(b));
    EXPECT_GE(glyph, U' ') << b;
    // 0x7F to 0x9F are DEL and the C1 controls. The no-break space 0xA0, the glyph of byte 0xFF,
    // lies just past them.
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << b;
  }
}

TEST(Cp437, EveryHighByteComesBackFromItsGlyph) {
  std::set<char32_t> seen;
  for (int b = 128; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    // Two bytes with one glyph could not both come back from it, so insert() must find each glyph
    // new.
    EXPECT_TRUE(seen.insert(cp437Glyph(byte)).second) << "duplicate glyph at " << b;
    EXPECT_EQ(cp437FromUnicode(cp437Glyph(byte)), byte);
  }
  EXPECT_EQ(cp437FromUnicode(U'\u00E9'), 130);
  // This way back covers the high bytes only: 'A' and the picture of byte 1 give nothing here,
  // while cp437FromCharacter takes both.
  EXPECT_EQ(cp437FromUnicode(U'A'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\u263A'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\u4E00'), std::nullopt);
}

// A title read as UTF-8 gets every byte from its glyph, the pictures of the
// control bytes included, and ASCII as itself.
TEST(Cp437, EveryByteComesBackFromItsGlyphOrAsASCII) {
  // Byte 0 is left out because it shows as a blank, and a blank comes back as 32.
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (b >= 32 && b < 127) {
      EXPECT_EQ(cp437FromCharacter(static_cast<char32_t>(b)), byte);
    } else {
      EXPECT_EQ(cp437FromCharacter(cp437Glyph(byte)), byte) << b;
    }
  }
  // A tab is taken as the control character itself, besides the picture that the loop has tried.
  EXPECT_EQ(cp437FromCharacter(U'\t'), 9);
  EXPECT_EQ(cp437FromCharacter(U'\u266A'), 13);
  EXPECT_EQ(cp437FromCharacter(U'\u2014'), std::nullopt);
  EXPECT_EQ(cp437FromCharacter(U'\U0001F600'), std::nullopt);
}

TEST(Cp437, StandInsArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    char c = cp437Substitute(static_cast<std::uint8_t>(b));
    EXPECT_GE(c, ' ') << b;
    EXPECT_LE(c, '~') << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(c, static_cast<char>(b));
    }
  }
  EXPECT_EQ(cp437Substitute(0), ' ');
  EXPECT_EQ(cp437Substitute(255), ' ');
  EXPECT_EQ(cp437Substitute(0x82), 'e');
  EXPECT_EQ(cp437Substitute(0xA5), 'N');
}

}  // namespace
}  // namespace hv
