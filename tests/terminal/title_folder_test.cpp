// Tests of the choice of the folder to run in: an installation laid out in a
// temporary folder as the build installs it, and working folders with and
// without a title file of their own.
#include "terminal/title_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "support/temp_dir.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// The folders of the program and of its title file under the prefix.
const fs::path kProgramFolder = HIDDENVERSE_INSTALL_BINDIR;
const fs::path kShippedFolder = HIDDENVERSE_INSTALL_DATADIR;

class TitleFolder : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / kProgramFolder);
    fs::create_directories(root / kShippedFolder);
  }
  void ship() { std::ofstream(root / kShippedFolder / "HMX.TXT") << "TITLE\r\n"; }
  // The folder to run in, from `cwd` for the program `program`.
  std::optional<fs::path> folderFor(const fs::path& cwd, const fs::path& program) const {
    return search(cwd, program).folder;
  }
  TitleSearch search(const fs::path& cwd, const fs::path& program) const {
    return searchTitleFolder(cwd, [&] { return std::optional<fs::path>(program); });
  }

  test::TempDir prefix_{"hv-install"};
  const fs::path root = prefix_.path();
  const fs::path exe = root / kProgramFolder / "hiddenverse";
};

TEST_F(TitleFolder, AFolderWithoutATitleFileGoesToTheShippedOne) {
  ship();
  fs::create_directories(root / "elsewhere");
  EXPECT_EQ(folderFor(root / "elsewhere", exe), root / kShippedFolder);
  // The program named by a path with ".." still finds its own installation.
  EXPECT_EQ(folderFor(root / "elsewhere", root / "share/.." / kProgramFolder / "hiddenverse"), root / kShippedFolder);
}

TEST_F(TitleFolder, AFolderWithItsOwnTitleFileStays) {
  ship();
  std::ofstream(root / "HMX.TXT") << "MINE\r\n";
  EXPECT_EQ(folderFor(root, exe), std::nullopt);
  // Even a broken link by that name is the folder's own: the game reports it.
  fs::create_directories(root / "linked");
  fs::create_symlink(root / "nowhere", root / "linked/HMX.TXT");
  EXPECT_EQ(folderFor(root / "linked", exe), std::nullopt);
}

TEST_F(TitleFolder, NoShippedTitleFileLeavesTheFolder) {
  fs::create_directories(root / "elsewhere");
  EXPECT_EQ(folderFor(root / "elsewhere", exe), std::nullopt);
  // A folder by the title file's name is no title file.
  fs::create_directories(root / kShippedFolder / "HMX.TXT");
  EXPECT_EQ(folderFor(root / "elsewhere", exe), std::nullopt);
}

TEST_F(TitleFolder, TheSearchNamesEveryFolderLookedIn) {
  fs::create_directories(root / "elsewhere");
  // Nothing anywhere: both folders were tried.
  EXPECT_EQ(search(root / "elsewhere", exe).foldersLookedIn,
            (std::vector<fs::path>{root / "elsewhere", root / kShippedFolder}));
  // A title file of its own: only that folder.
  std::ofstream(root / "HMX.TXT") << "MINE\r\n";
  EXPECT_EQ(search(root, exe).foldersLookedIn, std::vector<fs::path>{root});
  // Found in the shipped folder: both, and the game goes there.
  ship();
  const TitleSearch found = search(root / "elsewhere", exe);
  EXPECT_EQ(found.foldersLookedIn.size(), 2u);
  EXPECT_EQ(found.folder, root / kShippedFolder);
}

}  // namespace
}  // namespace hv
