// A private folder for a test, the one helper every kind of test and the
// benchmark make their scratch folders with: created by mkdtemp in the
// temporary folder (TMPDIR, else /tmp), checked, and removed with
// everything in it at the end. Header-only, so the end-to-end harness, which
// links none of the game's code, uses it as the flow tests do.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace hv::test {

class TempDir {
 public:
  // Makes the folder, its name starting with `prefix`; throws std::system_error where mkdtemp fails.
  explicit TempDir(std::string_view prefix = "hv") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  // Writes a file of the given bytes into the folder.
  void writeFile(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace hv::test
