// Code page 437: the glyph of every byte of the screen model, and the byte of
// a typed character outside ASCII.
#pragma once

#include <cstdint>
#include <optional>

namespace hv {

// The Unicode code point that shows byte `b` (0 shows as a blank, 1 as a smiling face, ...).
char32_t cp437Glyph(std::uint8_t b);
// A plain ASCII stand-in for byte `b`, for terminals without UTF-8.
char cp437Substitute(std::uint8_t b);
// The byte 128 to 255 whose glyph is `c`, if any (U+00E9 gives 130).
std::optional<std::uint8_t> cp437FromUnicode(char32_t c);
// The byte that shows character `c`: ASCII as itself (its control
// characters too), any other character whose glyph the set has as that
// byte (U+263A gives 1, U+2302 127, U+00E9 130), if any.
std::optional<std::uint8_t> cp437FromCharacter(char32_t c);

}  // namespace hv
