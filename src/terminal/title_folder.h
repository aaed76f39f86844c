// The folder the game runs in: an installed copy started in a folder without
// a title file of its own moves to the folder of the title file it ships.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace hv {

// Where the title file was looked for, and the folder to run in.
struct TitleSearch {
  // The folder the program started in, then the shipped folder where that
  // one holds no title file: the folders a missing file's report names.
  std::vector<std::filesystem::path> foldersLookedIn;
  // The shipped folder, where the game moves to it; nothing where it stays.
  std::optional<std::filesystem::path> folder;
};

// Looks for the title file from the folder `cwd`: the shipped folder is the
// one to run in where `cwd` holds no HMX.TXT (not even a broken link by that
// name) and the program ships one in the data folder beside its own.
// `program` gives the program's own path (nothing where it cannot be had),
// and is asked only where `cwd` has no title file.
TitleSearch searchTitleFolder(const std::filesystem::path& cwd,
                              const std::function<std::optional<std::filesystem::path>()>& program);

// Changes to the folder of the shipped title file when the current folder has
// no title file; does nothing when there is none to go to. Returns the
// folders looked in, as absolute paths where they can be had (none where the
// current folder's title file is there to be read), for the report of a
// missing file (end_report). `argv0`, the name the program was started by
// (or nothing), finds the program's own folder where the system cannot tell it.
std::vector<std::filesystem::path> enterTitleFolder(const char* argv0);

}  // namespace hv
