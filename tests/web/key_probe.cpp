// What the key table and the terminal make of every byte, printed as JSON for
// the key agreement test (key_agreement.test.mjs), which sets the page's key
// table beside it: the names of the keys and what each control character
// means (as the program hands them to the page), the game's key for each
// character the page sends, and the terminal's key for each byte typed: a
// control character or ASCII as its byte, a byte above 127 as its code page
// 437 character in UTF-8.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_table.h"
#include "terminal/terminal_keys.h"

namespace {

std::string keyJson(hv::Key key) {
  return std::string("[\"") + hv::keyName(key.code) + "\"," + std::to_string(key.byte) + "]";
}

std::string inputJson(const hv::TerminalInput& input) {
  switch (input.kind) {
    case hv::TerminalInput::Kind::Redraw: return "[\"Redraw\",0]";
    case hv::TerminalInput::Kind::Suspend: return "[\"Suspend\",0]";
    case hv::TerminalInput::Kind::Key: break;
  }
  return keyJson(input.key);
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What the terminal's decoder gives for `bytes` typed with nothing after them.
std::string terminalJson(const std::string& bytes) {
  hv::KeyDecoder decoder;
  std::vector<hv::TerminalInput> inputs;
  for (const char b : bytes) decoder.feed(static_cast<unsigned char>(b), inputs);
  decoder.expire(inputs);
  std::string out = "[";
  for (std::size_t i = 0; i < inputs.size(); ++i) out += (i > 0 ? "," : "") + inputJson(inputs[i]);
  return out + "]";
}

// A code point the page sends for a byte: the byte itself up to 127, else its glyph.
char32_t pageCharacter(int byte) {
  return byte < 128 ? static_cast<char32_t>(byte) : hv::cp437Glyph(static_cast<std::uint8_t>(byte));
}

}  // namespace

int main() {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    std::fputs("key_probe: no C.UTF-8 locale\n", stderr);
    return 1;
  }
  std::string out = "{\"names\":[";
  for (int code = 0; code < hv::kKeyCodeCount; ++code) {
    out += std::string(code > 0 ? "," : "") + "\"" + hv::keyName(static_cast<hv::KeyCode>(code)) + "\"";
  }
  out += "],\"controls\":{";
  for (int byte = 0; byte <= 127; ++byte) {
    if (byte >= 32 && byte < 127) continue;
    out += std::string(byte > 0 ? "," : "") + "\"" + std::to_string(byte) + "\":\"" +
           hv::controlCharacterMeaning(static_cast<std::uint8_t>(byte)) + "\"";
  }
  out += "},\"bytes\":[";
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = pageCharacter(byte);
    out += std::string(byte > 0 ? "," : "") + "{\"character\":" + std::to_string(c) +
           ",\"key\":" + keyJson(hv::keyForCharacter(c)) + ",\"terminal\":" + terminalJson(utf8(c)) + "}";
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
