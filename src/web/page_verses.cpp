// The verse file the page holds, read, with its faults for the page: the
// text the terminal prints on standard error, one fault a line.
#include "web/page_verses.h"

#include <emscripten/emscripten.h>

#include <utility>

#include "web/page_files.h"

// clang-format off
EM_JS(void, hv_report_verse_faults, (const char* text, int count), {
  Module.platform.verseFaults(UTF8ToString(text), count);
});
// clang-format on

namespace hv {

std::optional<PageVerses> readPageVerses() {
  std::optional<PageFile> file = pageFile("verses");
  if (!file) return std::nullopt;
  PageVerses verses{std::move(file->name), readVerseFile(file->bytes)};
  if (!verses.reading.ok()) {
    hv_report_verse_faults(describeFaults(verses.name, verses.reading).c_str(),
                           static_cast<int>(verses.reading.faultCount));
  }
  return verses;
}

}  // namespace hv

extern "C" EMSCRIPTEN_KEEPALIVE int hv_check_verses() {
  const std::optional<hv::PageVerses> verses = hv::readPageVerses();
  return verses && verses->reading.ok() ? static_cast<int>(verses->reading.verses.verses().size()) : 0;
}
