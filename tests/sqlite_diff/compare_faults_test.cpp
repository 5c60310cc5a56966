// Failures in the middle of a comparison must come back as failures: a source query that
// stops with an error, or a diff store that cannot be written, never yields a summary.
#include <gtest/gtest.h>

#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

const std::string kFill =
    "PRAGMA page_size = 4096; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO t SELECT i, printf('%0100d', i) FROM n;";

// Overwrites a page in the middle of the table's b-tree with garbage.
void corruptMiddlePage(const std::string& path) {
  std::string bytes = testing::readBytes(path);
  ASSERT_GT(bytes.size(), 4096u * 60);
  for (std::size_t offset = 4096 * 40; offset < 4096 * 41; ++offset) bytes[offset] = static_cast<char>(0xA5);
  testing::writeBytes(path, bytes);
}

TEST(CompareFaults, SourceStepErrorFailsTheComparison) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"l.db", "Left query failed: "},
      {"r.db", "Right query failed: "},
  };
  for (const auto& [corrupted, messagePrefix] : cases) {
    SCOPED_TRACE(corrupted);
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), kFill);
    makeDatabase(folder.path("r.db"), kFill);
    corruptMiddlePage(folder.path(corrupted));
    const auto before = testing::FileSnapshot::of(folder.path(corrupted));
    SqliteEngine engine;
    Json opened = testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
    EXPECT_EQ(opened["items"][0]["status"], "unavailable");  // the row count already fails
    Json result = engine.compareTable("t", "t", {});
    ASSERT_TRUE(result.contains("error")) << result.dump();
    const std::string message = result["error"];
    EXPECT_EQ(message.rfind(messagePrefix, 0), 0u) << message;
    EXPECT_NE(message.find("malformed"), std::string::npos) << message;
    EXPECT_EQ(engine.page(0, 10, "all")["error"], "No active table comparison.");
    EXPECT_TRUE(testing::FileSnapshot::of(folder.path(corrupted)) == before);
  }
}

using zt::testing::FileSizeCap;

TEST(CompareFaults, DiffStoreWriteErrorFailsTheComparison) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), kFill);
  makeDatabase(folder.path("r.db"), kFill + "UPDATE t SET v = 'x';");
  SqliteEngine engine;
  testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
  Json result;
  {
    FileSizeCap cap(48 * 1024);
    if (!cap.active()) GTEST_SKIP() << "no file size limit on this system";
    result = engine.compareTable("t", "t", {});
  }
  ASSERT_TRUE(result.contains("error")) << result.dump();
  EXPECT_FALSE(result["error"].get<std::string>().empty());
  EXPECT_EQ(engine.page(0, 10, "all")["error"], "No active table comparison.");
  // With room again the same comparison succeeds and is complete.
  Json summary = engine.compareTable("t", "t", {});
  ASSERT_FALSE(summary.contains("error")) << summary.dump();
  EXPECT_EQ(summary["counts"]["changed"], 3000);
}

}  // namespace
}  // namespace zt::sqlite
