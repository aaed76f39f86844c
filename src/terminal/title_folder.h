// The folder the game runs in: an installed copy started in a folder without
// a title file of its own moves to the folder of the title file it ships.
#pragma once

#include <filesystem>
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

// Looks for the title file from the folder `cwd` for the program `exe`.
TitleSearch searchTitleFolder(const std::filesystem::path& cwd, const std::filesystem::path& exe);

// The folder of the shipped title file, where `cwd` holds no HMX.TXT (not even
// a broken link by that name) and the program `exe` ships one in the data
// folder beside its own; nothing otherwise.
std::optional<std::filesystem::path> titleFolderFor(const std::filesystem::path& cwd, const std::filesystem::path& exe);

// Changes to the folder of the shipped title file when the current folder has
// no title file; does nothing when there is none to go to. Returns the
// folders looked in, as absolute paths where they can be had (none where the
// current folder's title file is there to be read).
std::vector<std::filesystem::path> enterTitleFolder();

}  // namespace hv
