// The program's last line on standard error, as the terminal platform words
// it: the core's message, with what only the platform knows added (the name
// of the signal that ended the game, the folders a missing title file was
// looked for in).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "console/program_end.h"

namespace hv {

// The line for standard error (without the program's name), or "" for none.
// `foldersLookedIn` are the folders the title file was looked for in.
std::string endReport(const ProgramEnd& end, const std::vector<std::filesystem::path>& foldersLookedIn);

}  // namespace hv
