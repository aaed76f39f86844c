// Fuzz target of the line editor: random key streams. The answer never holds
// more than 255 characters, the edit position stays within it, a refused key
// changes nothing, and Enter or Ctrl-C end the stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/line_editor.h"
#include "fuzz_check.h"

using hv::fuzz::check;

namespace {

constexpr std::uint8_t kKeyCodes = static_cast<std::uint8_t>(hv::KeyCode::Delete) + 1;

}  // namespace

// Feeds one key stream to a fresh line editor, checking it after every key.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  hv::LineEditor editor;
  while (input.remaining_bytes() > 0) {
    // Mostly characters, so that long answers and the length limit are reached.
    const std::uint8_t choice = input.ConsumeIntegral<std::uint8_t>();
    const std::uint8_t byte = input.ConsumeIntegral<std::uint8_t>();
    const hv::Key key =
        choice < 128 ? hv::Key::character(byte) : hv::Key{static_cast<hv::KeyCode>(choice % kKeyCodes), byte};
    const std::string before = editor.answer();
    const std::size_t positionBefore = editor.position();
    const bool insertBefore = editor.insertMode();
    const hv::LineEditor::Result result = editor.apply(key);
    check(editor.answer().size() <= hv::LineEditor::kMaxLength);
    check(editor.position() <= editor.answer().size());
    if (result == hv::LineEditor::Result::Refused) {
      check(editor.answer() == before && editor.position() == positionBefore && editor.insertMode() == insertBefore);
    }
    if (result == hv::LineEditor::Result::Done) break;
  }
  return 0;
}
