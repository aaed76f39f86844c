// The files the page holds, copied from the platform object
// (page/platform.js, heldFile) into the program's memory.
#include "web/page_files.h"

#include <emscripten/emscripten.h>

// clang-format off
EM_JS(int, hv_page_file_size, (const char* role, int* nameSize), {
  const file = Module.platform.heldFile(UTF8ToString(role));
  if (!file) return -1;
  HEAP32[nameSize >> 2] = new TextEncoder().encode(file.name).length;
  return file.bytes.length;
});
EM_JS(void, hv_copy_page_file, (const char* role, char* name, char* bytes), {
  const file = Module.platform.heldFile(UTF8ToString(role));
  HEAPU8.set(new TextEncoder().encode(file.name), name);
  HEAPU8.set(file.bytes, bytes);
});
// clang-format on

namespace hv {

std::optional<PageFile> pageFile(const char* role) {
  int nameSize = 0;
  const int size = hv_page_file_size(role, &nameSize);
  if (size < 0) return std::nullopt;
  PageFile file{std::string(static_cast<std::size_t>(nameSize), '\0'),
                std::string(static_cast<std::size_t>(size), '\0')};
  hv_copy_page_file(role, file.name.data(), file.bytes.data());
  return file;
}

}  // namespace hv
