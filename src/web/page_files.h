// The files the page holds for the program: the title file it fetched, the
// verse file the player chose. The page has no file system; the program
// asks the platform object for each file by what it is for, and gets a copy
// of its name and bytes.
#pragma once

#include <optional>
#include <string>

namespace hv {

struct PageFile {
  std::string name;   // as the page names it to the player (UTF-8)
  std::string bytes;  // the whole file
};

// The file the page holds for `role` ("title", "verses"), or none.
std::optional<PageFile> pageFile(const char* role);

}  // namespace hv
