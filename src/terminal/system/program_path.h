// The program's own path, for finding what it ships beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace hv::system {

// The program's path, links resolved: /proc/self/exe where the system has
// it (Linux), else found from `argv0` as programFromArgv0 finds it, with the
// current folder and PATH. Nothing where neither gives one.
std::optional<std::filesystem::path> programPath(const char* argv0);

// The program as a shell found it from the name it was started by: a name
// with a slash in it is a path (relative to `cwd` where it is relative); a
// bare name is the first executable regular file of that name in the
// folders of `searchPath` (PATH's form: folders parted by colons, an empty
// one the current folder). Resolved through links, as an absolute path;
// nothing where there is no such file.
std::optional<std::filesystem::path> programFromArgv0(std::string_view argv0, const std::filesystem::path& cwd,
                                                      std::string_view searchPath);

}  // namespace hv::system
