/*
 * Exercises a temporary folder on the real file system through its whole life: made by the first
 * ensure(), kept over later calls and a move, made again after something else deleted it, and
 * removed by remove() or by its owner's destructor. An empty path from ensure() counts as failure,
 * and the string passed to it is printed with the failed assertion.
 */
#include "platform/private_temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/test_system.h"

namespace zt::platform {
namespace {

TEST(PrivateTempDir, CreatedPrivateOnDemandAndRemovedWithOwner) {
  std::filesystem::path made;
  {
    PrivateTempDir folder;
    EXPECT_TRUE(folder.path().empty());
    std::string error;
    made = folder.ensure(error);
    ASSERT_FALSE(made.empty()) << error;
    EXPECT_EQ(folder.ensure(error), made);  // the same folder on every later call
    EXPECT_EQ(made.filename().string().rfind("zt_", 0), 0u);
    EXPECT_TRUE(zt::testing::onlyThisUserMayEnter(made));
    std::filesystem::create_directory(made / "inner");
    std::ofstream(made / "inner" / "file.txt") << "x";

    // The path must leave the source here, because both objects end at the same brace and only one
    // may own the folder.
    PrivateTempDir moved = std::move(folder);
    EXPECT_TRUE(folder.path().empty());
    EXPECT_EQ(moved.path(), made);
    EXPECT_TRUE(std::filesystem::exists(made / "inner" / "file.txt"));
  }
  EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(PrivateTempDir, RecreatedAfterRemoval) {
  PrivateTempDir folder;
  std::string error;
  const std::filesystem::path first = folder.ensure(error);
  std::filesystem::remove_all(first);
  const std::filesystem::path second = folder.ensure(error);
  ASSERT_FALSE(second.empty()) << error;
  EXPECT_TRUE(std::filesystem::is_directory(second));
  folder.remove();
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_TRUE(folder.path().empty());
}

// After useTemporaryDirectory, private folders (and SQLite's files) go below the given one,
// so removing it removes every temporary file of the process.
TEST(PrivateTempDir, MadeInsideTheTemporaryDirectoryInUse) {
  PrivateTempDir outer;
  std::string error;
  const std::filesystem::path base = outer.ensure(error);
  ASSERT_FALSE(base.empty()) << error;
  std::optional<std::string> previous;
  if (const char* value = std::getenv(zt::testing::kTemporaryFolderVariable)) previous = value;
  ASSERT_TRUE(useTemporaryDirectory(base, error)) << error;
  PrivateTempDir inner;
  const std::filesystem::path made = inner.ensure(error);
  // Put back before the next ASSERT, which returns from the test on failure and would leave the
  // variable changed for later tests in the same process.
  zt::testing::setEnvironment(zt::testing::kTemporaryFolderVariable, previous);
  ASSERT_FALSE(made.empty()) << error;
  EXPECT_EQ(made.parent_path(), base);
}

}  // namespace
}  // namespace zt::platform
