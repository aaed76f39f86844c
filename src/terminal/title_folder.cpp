// The choice of the folder to run in. The shipped title file lies in the data
// folder of the installation, found relative to the program itself, so a copy
// installed under any prefix finds its own.
#include "terminal/title_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "console/title_file.h"
#include "terminal/system/program_path.h"

// The build names the folder of the shipped title file, relative to the
// program's own folder, from the install layout it uses.
#ifndef HIDDENVERSE_SHIPPED_TITLE_FOLDER
#error "HIDDENVERSE_SHIPPED_TITLE_FOLDER names the shipped title file's folder"
#endif

namespace hv {

TitleSearch searchTitleFolder(const std::filesystem::path& cwd,
                              const std::function<std::optional<std::filesystem::path>()>& program) {
  TitleSearch search;
  search.foldersLookedIn.push_back(cwd);
  struct stat status;
  const std::filesystem::path own = cwd / kTitleFileName;
  if (::lstat(own.c_str(), &status) == 0 || errno != ENOENT) return search;
  const std::optional<std::filesystem::path> exe = program();
  if (!exe) return search;
  const std::filesystem::path folder = (exe->parent_path() / HIDDENVERSE_SHIPPED_TITLE_FOLDER).lexically_normal();
  search.foldersLookedIn.push_back(folder);
  std::error_code error;
  if (std::filesystem::is_regular_file(folder / kTitleFileName, error)) search.folder = folder;
  return search;
}

std::vector<std::filesystem::path> enterTitleFolder(const char* argv0) {
  // The common case, a title file in the folder the game starts in, asks
  // nothing more of the system: there is no folder to move to, and no
  // missing file whose report would name the folders.
  struct stat status;
  if (::stat(kTitleFileName, &status) == 0) return {};
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) cwd = ".";
  const TitleSearch found = searchTitleFolder(cwd, [argv0] { return system::programPath(argv0); });
  if (found.folder && ::chdir(found.folder->c_str()) != 0) {
    // The game then reports the missing file as usual.
  }
  return found.foldersLookedIn;
}

}  // namespace hv
