/*
 * Checks that paths resolved below an opened root folder can follow symbolic links but do not lead
 * out of that root. The tests build links in a scratch tree, open the root once and then compare
 * content and errno values: EXDEV for leaving, ELOOP for a cycle, ENOENT for a missing entry. One
 * set of expectations serves both resolvers, so they have to agree on results and on error codes.
 */
#include "platform/root_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/readable_file.h"
#include "tests/platform/scratch_folder.h"

namespace zt::platform {
namespace {

using testing::ScratchFolder;
using testing::writeText;

// Every case runs twice: resolved by the kernel, and by the component walk that old kernels get.
class RootFolderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { forceComponentWalk(GetParam()); }
  // The switch is set through a free function and not held by the fixture, so it has to be turned
  // off again for the tests that follow.
  void TearDown() override { forceComponentWalk(false); }

  ScratchFolder scratch;
  std::filesystem::path root = scratch / "root";
};

// A refused open gives "" just as an empty file would, so callers need `error` as well to tell the
// two apart.
std::string readBeneath(const RootFolder& root, const std::string& relative, int& error) {
  ReadableFile file = ReadableFile::openBeneath(root, relative, error);
  if (!file.isOpen()) return "";
  std::string bytes;
  file.readAll(bytes, 1 << 20);
  return bytes;
}

TEST_P(RootFolderTest, LinksAreFollowedWhileTheyStayBeneath) {
  writeText(root / "sub/a.txt", "inside");
  writeText(scratch / "outside/secret.txt", "secret");
  std::filesystem::create_directory_symlink("sub", root / "inner");
  std::filesystem::create_directory_symlink(root / "sub", root / "absolute-inside");
  // Resolved from root, .. is already the scratch folder, so this path leaves the root before
  // root/sub brings it back.
  std::filesystem::create_directory_symlink("../root/sub", root / "out-and-back");
  std::filesystem::create_symlink("../a.txt", root / "sub/up");
  std::filesystem::create_directory_symlink(".", root / "here");
  std::filesystem::create_directory_symlink("../outside", root / "escape");
  std::filesystem::create_directory_symlink(scratch / "outside", root / "absolute-outside");
  // From root, sub/.. is root again and the second .. is the scratch folder, one level too high.
  std::filesystem::create_symlink("sub/../../outside/secret.txt", root / "climb");
  std::filesystem::create_symlink("loop", root / "loop");
  struct Case {
    std::string path;
    std::string content;  // "" when refused
    int error;            // 0 when read
  };
  const std::vector<Case> cases = {
      {"sub/a.txt", "inside", 0},
      {"inner/a.txt", "inside", 0},
      {"absolute-inside/a.txt", "inside", 0},  // an absolute target that lies inside the root
      {"here/here/sub/a.txt", "inside", 0},
      {"sub/up", "", ENOENT},                  // root/a.txt does not exist: no climb to sub's parent's file
      {"out-and-back/a.txt", "", EXDEV},       // leaves the root on the way, even if it comes back
      {"escape/secret.txt", "", EXDEV},
      {"absolute-outside/secret.txt", "", EXDEV},
      {"climb", "", EXDEV},
      {"loop", "", ELOOP},
      {"sub/missing.txt", "", ENOENT},
  };
  int error = 0;
  RootFolder folder = RootFolder::open(root, error);
  ASSERT_TRUE(folder.isOpen()) << error;
  for (const Case& c : cases) {
    int readError = 0;
    EXPECT_EQ(readBeneath(folder, c.path, readError), c.content) << c.path;
    EXPECT_EQ(readError, c.error) << c.path;
  }
  // The link sub/up reads ../a.txt from inside sub, which is root/a.txt. Now that this exists the
  // same path opens, so .. is allowed while it stays within the root.
  writeText(root / "a.txt", "top");
  int upError = 0;
  EXPECT_EQ(readBeneath(folder, "sub/up", upError), "top");
}

TEST_P(RootFolderTest, LocateFollowsALastLinkToAMissingEntryAndMakesFolders) {
  std::filesystem::create_directories(root / "sub");
  std::filesystem::create_symlink("sub/new.txt", root / "dangling-in");
  std::filesystem::create_symlink(scratch / "outside/new.txt", root / "dangling-out");
  int error = 0;
  RootFolder folder = RootFolder::open(root, error);
  ASSERT_TRUE(folder.isOpen());

  std::optional<RootFolder::Entry> entry = folder.locate("dangling-in", LinkMode::Follow, false, error);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "new.txt");
  struct stat sub {}, located {};
  ASSERT_EQ(::stat((root / "sub").c_str(), &sub), 0);
  ASSERT_EQ(::fstat(entry->folder.get(), &located), 0);
  // Equal inode numbers show that the returned descriptor is for root/sub, where the link's target
  // would be, and not for the root that holds the link.
  EXPECT_EQ(located.st_ino, sub.st_ino);

  EXPECT_FALSE(folder.locate("dangling-out", LinkMode::Follow, false, error));
  EXPECT_EQ(error, EXDEV);
  entry = folder.locate("dangling-out", LinkMode::NoFollow, false, error);  // the link itself, for a delete
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "dangling-out");

  EXPECT_TRUE(folder.makeFolders("a/b/c", error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(root / "a/b/c"));
  EXPECT_TRUE(folder.makeFolders("a/b/c", error));  // already there
  EXPECT_FALSE(folder.makeFolders("dangling-out/x", error));
  // This test has not created the outside folder, so its absence shows that neither locate nor
  // makeFolders made anything through the link.
  EXPECT_FALSE(std::filesystem::exists(scratch / "outside"));
}

INSTANTIATE_TEST_SUITE_P(Resolution, RootFolderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Walk" : "Kernel"; });

}  // namespace
}  // namespace zt::platform
