// The folder the game runs in: an installed copy started in a folder without
// a title file of its own moves to the folder of the title file it ships.
#pragma once

#include <filesystem>
#include <optional>

namespace hv {

// The folder of the shipped title file, where `cwd` holds no HMX.TXT (not even
// a broken link by that name) and the program `exe` ships one in the data
// folder beside its own; nothing otherwise.
std::optional<std::filesystem::path> titleFolderFor(const std::filesystem::path& cwd, const std::filesystem::path& exe);

// Changes to the folder of the shipped title file when the current folder has
// no title file; does nothing when there is none to go to.
void enterTitleFolder();

}  // namespace hv
