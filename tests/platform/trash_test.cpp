/*
 * Checks moving items to the trash on real folders: the item goes to files/, and a record of the
 * same name plus .trashinfo in info/ tells where it came from and when it was deleted. The home
 * trash is found from environment variables, which the fixture points into a scratch folder
 * instead of the user's own. The last tests pick a trash at the top of a volume with
 * topDirectoryTrash and hand it to moveIntoTrashDirectory; plain folders serve as volumes there.
 */
#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace zt::platform {
namespace {

using zt::testing::readText;
using zt::testing::ScopedEnvironment;
using zt::testing::ScratchFolder;
using zt::testing::writeText;

// "DeletionDate=YYYY-MM-DDThh:mm:ss\n", digits where the pattern has letters.
bool isDeletionDateLine(const std::string& line) {
  // A 0 here accepts any digit and other characters must match exactly, so only the shape is
  // checked: month 13 would pass. The size comparison must come first, as it keeps pattern[index]
  // in range.
  const std::string pattern = "DeletionDate=0000-00-00T00:00:00\n";
  if (line.size() != pattern.size()) return false;
  for (std::size_t index = 0; index < line.size(); ++index) {
    bool digit = line[index] >= '0' && line[index] <= '9';
    if (pattern[index] == '0' ? !digit : line[index] != pattern[index]) return false;
  }
  return true;
}

// Every test gets its own home trash below a scratch XDG_DATA_HOME (same volume as the items).
class TrashTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  // Members are built in this order and destroyed in reverse: scratch must exist before its path
  // is used here, and the variable gets its old value back before the folder is removed.
  ScopedEnvironment dataHome{"XDG_DATA_HOME", (scratch / "data").string()};
  std::filesystem::path trash = scratch / "data/Trash";
};

TEST_F(TrashTest, HomeTrashFollowsTheEnvironment) {
  EXPECT_EQ(homeTrashDirectory(), trash);
  // A relative XDG_DATA_HOME must be ignored, so the result falls back to .local/share below HOME.
  // Both values set here are undone before the fixture's own.
  ScopedEnvironment relative("XDG_DATA_HOME", "not/absolute");
  ScopedEnvironment home("HOME", "/home/somebody");
  EXPECT_EQ(homeTrashDirectory(), std::filesystem::path("/home/somebody/.local/share/Trash"));
}

TEST_F(TrashTest, MovesItemsAndRecordsWhereTheyCameFrom) {
  writeText(scratch / "work/report.txt", "text");
  writeText(scratch / "work/folder/a.txt", "a");
  writeText(scratch / "work/folder/deep/b.txt", "b");
  writeText(scratch / "work/a b%é.txt", "odd name");
  writeText(scratch / "work/target.txt", "target");
  std::filesystem::create_symlink("target.txt", scratch / "work/link");

  struct Case {
    std::string item;
    std::string trashName;
    std::string escapedName;
  };
  const std::vector<Case> cases = {
      {"report.txt", "report.txt", "report.txt"},
      {"folder", "folder", "folder"},
      {"a b%é.txt", "a b%é.txt", "a%20b%25%C3%A9.txt"},
      {"link", "link", "link"},  // the link itself goes, not what it points to
  };
  for (const Case& c : cases) {
    std::filesystem::path item = scratch / "work" / c.item;
    ASSERT_TRUE(moveToTrash(item)) << c.item;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(item))) << c.item;
    // symlink_status looks at the entry itself. The moved link still says target.txt, which does
    // not exist in files/, so a plain exists() would follow it and report false.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(trash / "files" / c.trashName))) << c.item;
    std::optional<std::string> info = readText(trash / "info" / (c.trashName + ".trashinfo"));
    ASSERT_TRUE(info) << c.item;
    std::string expectedStart = "[Trash Info]\nPath=" + (scratch / "work").string() + "/" + c.escapedName + "\n";
    EXPECT_EQ(info->substr(0, expectedStart.size()), expectedStart) << c.item;
    EXPECT_TRUE(isDeletionDateLine(info->substr(expectedStart.size()))) << *info;
  }
  EXPECT_EQ(readText(trash / "files/folder/deep/b.txt"), "b");
  EXPECT_EQ(readText(scratch / "work/target.txt"), "target");
  EXPECT_TRUE(std::filesystem::is_symlink(trash / "files/link"));
}

TEST_F(TrashTest, NameClashesGetNumberedNamesAndNeverReplaceAnything) {
  // A name with no record in info/ can still be taken in files/, so a free record name alone is
  // not enough.
  writeText(trash / "files/orphan.txt", "left without a record");
  struct Case {
    std::string item;
    std::string expectedName;
  };
  // These cases fill the same trash, so order matters: the third notes.txt gets 3 because
  // notes.txt and notes.2.txt are already there. The number goes before the extension, but the
  // leading dot of .hidden starts no extension, so there it goes last.
  const std::vector<Case> cases = {
      {"one/notes.txt", "notes.txt"},
      {"two/notes.txt", "notes.2.txt"},
      {"three/notes.txt", "notes.3.txt"},
      {"four/orphan.txt", "orphan.2.txt"},
      {"five/.hidden", ".hidden"},
      {"six/.hidden", ".hidden.2"},
  };
  for (const Case& c : cases) {
    writeText(scratch / c.item, c.item);
    ASSERT_TRUE(moveToTrash(scratch / c.item)) << c.item;
    EXPECT_EQ(readText(trash / "files" / c.expectedName), c.item);
    EXPECT_TRUE(std::filesystem::exists(trash / "info" / (c.expectedName + ".trashinfo"))) << c.item;
  }
  EXPECT_EQ(readText(trash / "files/orphan.txt"), "left without a record");
}

TEST_F(TrashTest, NamesNearTheLengthLimitAreShortenedForTheRecord) {
  // A valid UTF-8 name of 244 bytes: 120 ASCII letters and 40 three-byte characters.
  std::string longName = std::string(120, 'x');
  for (int index = 0; index < 40; ++index) longName += "\xE2\x82\xAC";
  longName += ".txt";
  writeText(scratch / "work" / longName, "long");
  ASSERT_TRUE(moveToTrash(scratch / "work" / longName));
  std::vector<std::string> infos;
  for (const auto& entry : std::filesystem::directory_iterator(trash / "info")) infos.push_back(entry.path().filename());
  ASSERT_EQ(infos.size(), 1u);
  // Common file systems limit a name to 255 bytes, and the record's name is ten bytes longer than
  // the item's because of .trashinfo.
  EXPECT_LE(infos[0].size(), 255u);
  EXPECT_TRUE(infos[0].ends_with(".txt.trashinfo"));
  std::string trashed = infos[0].substr(0, infos[0].size() - std::string(".trashinfo").size());
  EXPECT_EQ(readText(trash / "files" / trashed), "long");
}

TEST_F(TrashTest, FailsWithoutMovingWhenNoTrashCanTakeTheItem) {
  writeText(scratch / "blocker", "a file where the data folder should be");
  writeText(scratch / "work/keep.txt", "keep");
  {
    ScopedEnvironment blocked("XDG_DATA_HOME", (scratch / "blocker/data").string());
    EXPECT_FALSE(moveToTrash(scratch / "work/keep.txt"));
  }
  EXPECT_EQ(readText(scratch / "work/keep.txt"), "keep");
  {
    // A folder that holds the trash itself cannot move into it.
    ScopedEnvironment inside("XDG_DATA_HOME", (scratch / "work/data").string());
    EXPECT_FALSE(moveToTrash(scratch / "work"));
    // is_empty throws if the folder is missing, so this requires that the trash was set up before
    // the move failed and that no record stayed behind.
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "work/data/Trash/info"));
  }
  EXPECT_EQ(readText(scratch / "work/keep.txt"), "keep");
  EXPECT_FALSE(moveToTrash(scratch / "work/missing.txt"));
  EXPECT_FALSE(std::filesystem::exists(trash / "info/missing.txt.trashinfo"));
}

TEST_F(TrashTest, TopDirectoryTrashPrefersTheSharedStickyFolder) {
  std::string user = std::to_string(::geteuid());
  enum class Setup { Nothing, StickyShared, SharedWithoutSticky, SharedIsLink, OwnIsLink };
  struct Case {
    Setup setup;
    std::optional<std::string> expected;  // relative to the volume top
  };
  // With user id 1000 the shared form is .Trash/1000 and the fallback is .Trash-1000. If the
  // fallback itself is a link there is no third choice, and the result is empty.
  const std::vector<Case> cases = {
      {Setup::Nothing, ".Trash-" + user},
      {Setup::StickyShared, ".Trash/" + user},
      {Setup::SharedWithoutSticky, ".Trash-" + user},
      {Setup::SharedIsLink, ".Trash-" + user},
      {Setup::OwnIsLink, std::nullopt},
  };
  int index = 0;
  for (const Case& c : cases) {
    std::filesystem::path top = scratch / ("volume" + std::to_string(index++));
    std::filesystem::create_directories(top);
    std::filesystem::create_directories(scratch / "elsewhere");
    switch (c.setup) {
      case Setup::Nothing:
        break;
      case Setup::StickyShared:
        std::filesystem::create_directory(top / ".Trash");
        ::chmod((top / ".Trash").c_str(), 01777);
        break;
      case Setup::SharedWithoutSticky:
        std::filesystem::create_directory(top / ".Trash");
        break;
      // The target has the same sticky mode that StickyShared uses, so being a link is the only
      // thing that can rule this .Trash out.
      case Setup::SharedIsLink:
        ::chmod((scratch / "elsewhere").c_str(), 01777);
        std::filesystem::create_directory_symlink(scratch / "elsewhere", top / ".Trash");
        break;
      case Setup::OwnIsLink:
        std::filesystem::create_directory_symlink(scratch / "elsewhere", top / (".Trash-" + user));
        break;
    }
    std::optional<std::filesystem::path> found = topDirectoryTrash(top);
    if (!c.expected) {
      EXPECT_FALSE(found) << static_cast<int>(c.setup);
      continue;
    }
    ASSERT_TRUE(found) << static_cast<int>(c.setup);
    EXPECT_EQ(*found, top / *c.expected);
    struct stat status {};
    ASSERT_EQ(::lstat(found->c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
  }
  // Both link cases point here, so an empty folder shows that nothing was created through a link.
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "elsewhere"));
}

TEST_F(TrashTest, MovesIntoAGivenVolumeTrash) {
  writeText(scratch / "volume/work/file.txt", "on the volume");
  std::optional<std::filesystem::path> volumeTrash = topDirectoryTrash(scratch / "volume");
  ASSERT_TRUE(volumeTrash);
  ASSERT_TRUE(moveIntoTrashDirectory(scratch / "volume/work/file.txt", *volumeTrash));
  EXPECT_EQ(readText(*volumeTrash / "files/file.txt"), "on the volume");
  EXPECT_TRUE(std::filesystem::exists(*volumeTrash / "info/file.txt.trashinfo"));
}

}  // namespace
}  // namespace zt::platform
