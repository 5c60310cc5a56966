// db.applySync: the backup exists before the first write and is never overwritten, a
// failing script leaves the target byte for byte as it was, the temporary script is
// gone afterwards, and the pair is reopened in every case.
#include <gtest/gtest.h>

#include <filesystem>

#include "sqlite_diff/sqlite_engine.h"
#include "sqlite_diff/sync_apply.h"
#include "tests/sqlite_diff/migration_fixture.h"

namespace zt::sqlite {
namespace {

using testing::FileSnapshot;
using testing::TemporaryFolderOverride;
using testing::ScratchFolder;
using testing::contentDump;
using testing::makeDatabase;

// Searches the folder and everything below it and matches the text against the file name only, not
// the folders in its path. The iterator gives no fixed order, so the result is sorted and two
// lists can be compared with ==.
std::vector<std::string> namesIn(const std::filesystem::path& folder, const std::string& part) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(part) != std::string::npos) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SyncApply, FailingStatementLeavesTargetByteIdentical) {
  ScratchFolder folder;
  std::string left = folder.path("l.db");
  std::string right = folder.path("r.db");
  // "a" syncs first and succeeds; "z" then breaks the CHECK constraint both sides declare
  // (the source's row was written with checks ignored), so the failure comes in the
  // middle of the run.
  makeDatabase(left, "CREATE TABLE a(id INTEGER PRIMARY KEY, v); INSERT INTO a VALUES(1,'new'),(2,'added');"
                     "CREATE TABLE z(id INTEGER PRIMARY KEY, v CHECK (v < 10));"
                     "PRAGMA ignore_check_constraints = ON; INSERT INTO z VALUES(1, 20);");
  makeDatabase(right, "CREATE TABLE a(id INTEGER PRIMARY KEY, v); INSERT INTO a VALUES(1,'old');"
                      "CREATE TABLE z(id INTEGER PRIMARY KEY, v CHECK (v < 10)); INSERT INTO z VALUES(1, 1);");
  // Taken before the engine touches the file, so any byte the failed run leaves behind shows up in
  // the comparison further down.
  FileSnapshot before = FileSnapshot::of(right);
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  // Sets up an active comparison on purpose: the last check of this test shows that the sync has
  // discarded it.
  ASSERT_TRUE(engine.compareTable("a", "a", {}).contains("leftTable")) << "compare before the sync";
  Json result = engine.applySync("leftToRight", true);
  // rfind with start 0 can match only at the beginning, so a result of 0 means "starts with".
  // Whatever follows the prefix in the message is left open.
  EXPECT_EQ(result.value("error", "").rfind("Sync rolled back: CHECK constraint failed", 0), 0u) << result.dump();
  std::string backup = result.value("backupPath", "");
  ASSERT_FALSE(backup.empty());
  EXPECT_TRUE(FileSnapshot::of(right).bytes == before.bytes);
  // The target is held to its exact bytes, the backup only to the same content.
  EXPECT_EQ(contentDump(backup), contentDump(right));
  // Looks through the whole folder, so a rollback journal left beside either the target or the
  // backup fails the test.
  EXPECT_EQ(namesIn(folder.root(), "-journal"), std::vector<std::string>{});
  // The pair is open again; the comparison made before is gone.
  EXPECT_TRUE(engine.structure("a", "a").is_object());
  EXPECT_EQ(engine.page(0, 10, "all"), Json::parse(R"({"error":"No active table comparison."})"));
}

TEST(SyncApply, BackupsAreNeverOverwritten) {
  ScratchFolder folder;
  std::string left = folder.path("l.db");
  std::string right = folder.path("r.db");
  makeDatabase(left, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'final');");
  makeDatabase(right, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'first');");
  std::string original = contentDump(right);
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  std::vector<std::string> backups;
  std::vector<std::uint64_t> counts;
  for (int run = 0; run < 3; ++run) {
    Json result = engine.applySync("leftToRight", true);
    ASSERT_TRUE(result.value("ok", false)) << result.dump();
    backups.push_back(result["backupPath"]);
    counts.push_back(result["statementCount"]);
  }
  // Only the first run has work, one UPDATE from 'first' to 'final'. The next two find equal sides
  // and count 0, yet each must still report a backup of its own.
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{1, 0, 0}));
  // Runs within one second get the same time stamp; a suffix keeps them apart.
  std::sort(backups.begin(), backups.end());
  // unique only notices equal neighbours, hence the sort before it. It returns end() when all
  // three paths differ.
  EXPECT_EQ(std::unique(backups.begin(), backups.end()), backups.end());
  // Both lists are sorted, so this also proves that the files on disk are exactly the three
  // reported ones.
  EXPECT_EQ(namesIn(folder.root(), ".bak_"), backups);
  // Only the first run's backup still holds 'first', since the later ones were taken after the
  // write. The check therefore also needs the first backup's name to sort before the others.
  EXPECT_EQ(contentDump(backups.front()), original);
}

TEST(SyncApply, RightToLeftWritesTheLeftFile) {
  ScratchFolder folder;
  std::string left = folder.path("l.db");
  std::string right = folder.path("r.db");
  makeDatabase(left, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  makeDatabase(right, "CREATE TABLE t(x); INSERT INTO t VALUES(2); CREATE TABLE u(y);");
  FileSnapshot rightBefore = FileSnapshot::of(right);
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  // The left file is now the target: its row 1 has to go, row 2 has to come in and table u has to
  // be created.
  Json result = engine.applySync("rightToLeft", true);
  ASSERT_TRUE(result.value("ok", false)) << result.dump();
  EXPECT_EQ(result["direction"], "rightToLeft");
  EXPECT_EQ(result["targetPath"], left);
  EXPECT_EQ(result["statementCount"], 3);  // DELETE, INSERT, CREATE TABLE u
  // The backup must lie beside the target, its name being the target's full path with a suffix.
  EXPECT_EQ(std::string(result["backupPath"]).rfind(left + ".bak_", 0), 0u);
  // The overview in the reply must describe the files after the sync. One made earlier would still
  // list t and u as different.
  EXPECT_EQ(testing::itemsNotSame(result["overview"]), Json::array());
  // The source may only be read, so its whole snapshot is compared here and not just the bytes.
  EXPECT_TRUE(FileSnapshot::of(right) == rightBefore);
}

TEST(SyncApply, TemporaryScriptNeverOutlivesTheRequest) {
  ScratchFolder folder;
  // Redirects temporary files into the scratch folder, where the search at the end can see a
  // leftover script. Without it that search would pass whatever happened. Being declared after the
  // folder, it is also destroyed before it.
  TemporaryFolderOverride temporary(folder.path(""));
  std::string left = folder.path("l.db");
  std::string right = folder.path("r.db");
  makeDatabase(left, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  makeDatabase(right, "CREATE TABLE t(x);");
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  ASSERT_TRUE(engine.applySync("leftToRight", true).value("ok", false));
  EXPECT_EQ(namesIn(folder.root(), "zt_apply_"), std::vector<std::string>{});
}

TEST(SyncApply, Failures) {
  SqliteEngine closed;
  EXPECT_EQ(closed.applySync("leftToRight", true), Json::parse(R"({"error":"No databases currently opened."})"));

  ScratchFolder folder;
  makeDatabase(folder.path("s.db"), "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
  // Source, backup and expected message. The first case fails on the backup's folder although the
  // source is good, the second on the source although the backup's folder exists.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {folder.path("s.db"), "/nonexistent-folder/backup.db", "Cannot open folder /nonexistent-folder: " + zt::testing::missingFolderReason()},
      {folder.path("missing.db"), folder.path("b.db"), "unable to open database file"},
  };
  for (const auto& [source, backup, message] : cases) {
    // Declared inside the loop so that a message from one case cannot satisfy the next.
    std::string error;
    EXPECT_FALSE(backupDatabase(source, backup, error));
    EXPECT_EQ(error, message);
  }
  std::string error;
  EXPECT_TRUE(backupDatabase(folder.path("s.db"), folder.path("copy.db"), error)) << error;
  EXPECT_EQ(contentDump(folder.path("copy.db")), contentDump(folder.path("s.db")));
  // The text depends on the clock, so only its length is checked.
  EXPECT_EQ(timestampText().size(), 15u);
}

}  // namespace
}  // namespace zt::sqlite
