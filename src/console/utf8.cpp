// UTF-8 encoding and decoding. A character is one to four bytes: a lead byte
// 0xC2 to 0xF4 (or an ASCII byte alone) and continuation bytes 0x80 to 0xBF;
// overlong forms, surrogates and code points past U+10FFFF are refused.
#include "console/utf8.h"

namespace hv {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool decodeUtf8(std::string_view bytes, std::size_t& at, char32_t& c) {
  Utf8Decoder decoder;
  for (std::size_t i = at; i < bytes.size(); ++i) {
    bool again = false;
    switch (decoder.feed(static_cast<std::uint8_t>(bytes[i]), c, again)) {
      case Utf8Decoder::Result::Pending: continue;
      case Utf8Decoder::Result::Character: at = i + 1; return true;
      case Utf8Decoder::Result::Invalid: return false;
    }
  }
  return false;  // cut short by the end of the bytes
}

// The lead byte sets the length and the range of the second byte: after 0xE0
// and 0xF0 it rules out overlong forms, after 0xED surrogates, after 0xF4
// code points past U+10FFFF.
Utf8Decoder::Result Utf8Decoder::feed(std::uint8_t byte, char32_t& c, bool& again) {
  again = false;
  if (following_ == 0) {
    low_ = 0x80;
    high_ = 0xBF;
    if (byte < 0x80) {
      c = byte;
      return Result::Character;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      following_ = 1;
      code_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      following_ = 2;
      code_ = byte & 0x0Fu;
      if (byte == 0xE0) low_ = 0xA0;
      if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      following_ = 3;
      code_ = byte & 0x07u;
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;
    } else {
      return Result::Invalid;
    }
    return Result::Pending;
  }
  if (byte < low_ || byte > high_) {
    following_ = 0;
    again = true;
    return Result::Invalid;
  }
  low_ = 0x80;
  high_ = 0xBF;
  code_ = (code_ << 6) | (byte & 0x3Fu);
  if (--following_ != 0) return Result::Pending;
  c = code_;
  return Result::Character;
}

}  // namespace hv
