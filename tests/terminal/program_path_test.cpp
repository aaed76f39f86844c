// The program's own path found from the name it was started by, where the
// system cannot tell it: a path is taken from the starting folder, a bare
// name from PATH's folders as a shell searches them, links resolved.
#include "terminal/system/program_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace hv::system {
namespace {

namespace fs = std::filesystem;

class ProgramPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(dir_.path());
    for (const char* folder : {"bin", "games", "empty", "cwd"}) fs::create_directory(root_ / folder);
    program_ = root_ / "games" / "hiddenverse";
    makeFile(program_, 0755);
  }

  static void makeFile(const fs::path& file, mode_t mode) {
    std::ofstream(file) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
  }

  test::TempDir dir_{"hv-program-path"};
  fs::path root_;
  fs::path program_;
};

TEST_F(ProgramPathTest, ANameWithASlashIsTakenFromTheStartingFolder) {
  EXPECT_EQ(programFromArgv0("../games/hiddenverse", root_ / "cwd", "/nowhere"), program_);
  EXPECT_EQ(programFromArgv0(program_.string(), root_ / "cwd", ""), program_);
  EXPECT_EQ(programFromArgv0("./hiddenverse", root_ / "games", "/nowhere"), program_);
  EXPECT_EQ(programFromArgv0("./hiddenverse", root_ / "cwd", (root_ / "games").string()), std::nullopt)
      << "a path is never looked up in PATH";
}

TEST_F(ProgramPathTest, ABareNameIsTheFirstProgramOfThatNameInPath) {
  // A folder without it, a file of that name that is not executable, a folder of that name: all passed over.
  makeFile(root_ / "bin" / "hiddenverse", 0644);
  fs::create_directory(root_ / "empty" / "hiddenverse");
  const std::string path = (root_ / "nowhere").string() + ":" + (root_ / "empty").string() + ":" +
                           (root_ / "bin").string() + ":" + (root_ / "games").string();
  EXPECT_EQ(programFromArgv0("hiddenverse", root_ / "cwd", path), program_);
  EXPECT_EQ(programFromArgv0("hiddenverse", root_ / "cwd", (root_ / "bin").string()), std::nullopt);
  EXPECT_EQ(programFromArgv0("", root_ / "cwd", path), std::nullopt);
}

TEST_F(ProgramPathTest, AnEmptyOrRelativeFolderOfPathIsTakenFromTheStartingFolder) {
  for (const char* path : {"", ":/nowhere", "/nowhere:", "/nowhere::/elsewhere", "."}) {
    EXPECT_EQ(programFromArgv0("hiddenverse", root_ / "games", path), program_) << "PATH=" << path;
  }
  EXPECT_EQ(programFromArgv0("hiddenverse", root_ / "cwd", "../games"), program_);
}

TEST_F(ProgramPathTest, LinksAreResolvedToTheProgramItself) {
  fs::create_symlink(program_, root_ / "bin" / "hv");
  fs::create_directory_symlink(root_ / "games", root_ / "linked");
  EXPECT_EQ(programFromArgv0("hv", root_ / "cwd", (root_ / "bin").string()), program_);
  EXPECT_EQ(programFromArgv0("../linked/hiddenverse", root_ / "cwd", ""), program_);
}

// Where the system can tell the program's path (Linux), it is this test program's.
TEST_F(ProgramPathTest, TheProgramsOwnPathIsFoundEitherWay) {
  const std::optional<fs::path> own = programPath("/no/such/program");
  if (!own) {
    EXPECT_EQ(programPath(program_.c_str()), program_) << "from the name alone";
  } else {
    EXPECT_TRUE(fs::is_regular_file(*own));
    EXPECT_EQ(own->filename(), "hiddenverse_terminal_tests");
  }
}

}  // namespace
}  // namespace hv::system
