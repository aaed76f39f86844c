// The page's terminal. The JavaScript side is the page's platform object
// (page/platform.js), handed to the program as Module.platform; these
// functions are the whole of what the program asks of it for the screen
// and the keys.
#include "web/web_terminal.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <string>

#include "console/cp437.h"
#include "console/key_table.h"
#include "console/screen.h"

namespace {

// Each waiting key comes as one number: the key's code times 2^21 plus its
// value (a code point, a control byte or a function key number).
constexpr int kKeyValueBits = 21;

}  // namespace

// clang-format off
EM_JS(void, hv_set_glyphs, (const std::uint32_t* table), {
  Module.platform.setGlyphs(HEAPU32.slice(table >> 2, (table >> 2) + 256));
});
EM_JS(void, hv_define_key, (const char* name, int code), {
  Module.platform.defineKey(UTF8ToString(name), code);
});
EM_JS(void, hv_define_control, (int byte, const char* meaning), {
  Module.platform.defineControl(byte, UTF8ToString(meaning));
});
EM_JS(void, hv_present, (const std::uint8_t* cells, int row, int column, int visible, int insert), {
  Module.platform.present(HEAPU8.subarray(cells, cells + 2000), row, column, visible !== 0, insert !== 0);
});
EM_ASYNC_JS(void, hv_wait_for_key, (double deadlineNs), {
  await Module.platform.waitForKey(deadlineNs);
});
EM_JS(int, hv_take_key, (), {
  return Module.platform.takeKey();
});
EM_JS(void, hv_bell, (), {
  Module.platform.bell();
});
EM_JS(void, hv_report_end, (int status, const char* message), {
  Module.platform.ended(status, UTF8ToString(message));
});
// clang-format on

namespace hv {

WebTerminal::WebTerminal(const Clock& clock) : clock_(clock) {
  std::array<std::uint32_t, 256> glyphs{};
  for (int b = 0; b < 256; ++b) glyphs[static_cast<std::size_t>(b)] = cp437Glyph(static_cast<std::uint8_t>(b));
  hv_set_glyphs(glyphs.data());
  for (int code = 0; code < kKeyCodeCount; ++code) hv_define_key(keyName(static_cast<KeyCode>(code)), code);
  // The control characters, by what each means to the game: the page sends
  // on those the game reads and leaves the others to the browser.
  for (int byte = 0; byte < 32; ++byte)
    hv_define_control(byte, controlCharacterMeaning(static_cast<std::uint8_t>(byte)));
  hv_define_control(127, controlCharacterMeaning(127));
}

void WebTerminal::present(const Screen& screen) {
  std::array<std::uint8_t, Screen::kRows * Screen::kColumns> cells{};
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      cells[static_cast<std::size_t>((row - 1) * Screen::kColumns + column - 1)] = screen.cell(row, column);
    }
  }
  // The pending wrap past column 80 shows the cursor on column 80, as a terminal does.
  const int column = screen.cursorColumn() > Screen::kColumns ? Screen::kColumns : screen.cursorColumn();
  hv_present(cells.data(), screen.cursorRow(), column, screen.cursorVisible() ? 1 : 0, screen.insertCursor() ? 1 : 0);
}

void WebTerminal::waitForInput(std::optional<Time> deadline, std::vector<Key>& keys) {
  if (takeWaitingKeys(keys)) return;
  if (deadline && *deadline <= clock_.now()) return;
  // No deadline is -1; a deadline is in nanoseconds of performance.now(),
  // exact in a double for months.
  hv_wait_for_key(deadline ? static_cast<double>(deadline->time_since_epoch().count()) : -1.0);
  takeWaitingKeys(keys);
}

bool WebTerminal::takeWaitingKeys(std::vector<Key>& keys) {
  bool any = false;
  for (int packed = hv_take_key(); packed >= 0; packed = hv_take_key()) {
    const auto code = static_cast<KeyCode>(packed >> kKeyValueBits);
    const auto value = static_cast<std::uint32_t>(packed & ((1 << kKeyValueBits) - 1));
    keys.push_back(code == KeyCode::Character ? keyForCharacter(value) : Key{code, static_cast<std::uint8_t>(value)});
    any = true;
  }
  return any;
}

void WebTerminal::bell() { hv_bell(); }

void WebTerminal::reportEnd(int status, std::string_view message) {
  hv_report_end(status, std::string(message).c_str());
}

}  // namespace hv
