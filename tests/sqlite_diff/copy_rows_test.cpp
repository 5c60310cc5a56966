// db.copyRows: chosen diff rows brought to the other side (insert, update or delete as
// their status says) in one transaction, a backup before the session's first write to a
// side and never another, the comparison made again, and a failing copy that leaves the
// target byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::FileSnapshot;
using testing::ScratchFolder;
using testing::makeDatabase;

// Every row of `table` as text, in key order: "1|a;2|b;".
std::string rowsOf(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, ("SELECT * FROM " + table + " ORDER BY 1").c_str(), -1, &statement, nullptr);
  std::string text;
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      text += (column ? "|" : "") +
              (value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : "NULL");
    }
    text += ";";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return text;
}

// The "seq" of every row of the comparison with each of these statuses, in their order; a
// status named twice chooses its rows twice.
std::vector<std::int64_t> seqsWithStatus(SqliteEngine& engine, const std::vector<std::string>& statuses) {
  std::vector<std::int64_t> seqs;
  const Json page = engine.page(0, 2000, "all");
  for (const std::string& status : statuses)
    for (const Json& row : page["rows"])
      if (row["status"] == status) seqs.push_back(row["seq"].get<std::int64_t>());
  return seqs;
}

std::vector<std::string> backupsIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".bak_") != std::string::npos) names.push_back(entry.path().string());
  return names;
}

struct CopyCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  std::string direction;
  std::vector<std::string> statuses;  // the rows chosen
  std::string leftRows;               // both sides afterwards
  std::string rightRows;
  Json counts;                   // inserted, updated, deleted
  std::int64_t differencesAfter;  // in the comparison made again
};

TEST(CopyRows, WritesWhatEachStatusAsksAndComparesAgain) {
  // Row 2 changed, 3 only left, 4 only right.
  const std::string left = "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c');";
  const std::string right = "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'B'),(4,'e');";
  // A column of the right's own: every row pairs as changed, and the copy leaves it alone.
  const std::string wider =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, v, extra DEFAULT 'd'); INSERT INTO t VALUES(1,'a','x'),(2,'B','y'),(4,'e','z');";
  const std::string keyedLeft =
      "CREATE TABLE t(code TEXT, n INTEGER, v, PRIMARY KEY(code, n)) WITHOUT ROWID;"
      "INSERT INTO t VALUES('a',1,'one'),('a',2,'two'),('b',1,x'00ff');";
  const std::string keyedRight =
      "CREATE TABLE t(code TEXT, n INTEGER, v, PRIMARY KEY(code, n)) WITHOUT ROWID;"
      "INSERT INTO t VALUES('a',1,'one'),('a',2,'TWO'),('c',9,'nine');";
  const std::string blobRow = "b|1|" + std::string("\x00\xff", 2) + ";";
  // Without a key nothing stops a row inserted twice.
  const std::string unkeyedLeft = "CREATE TABLE t(v); INSERT INTO t VALUES('a'),('b'),('c');";
  const std::string unkeyedRight = "CREATE TABLE t(v); INSERT INTO t VALUES('a'),('b');";
  const Json everything = {{"inserted", 1}, {"updated", 1}, {"deleted", 1}};
  const std::vector<CopyCase> cases = {
      {"every difference to the right", left, right, "leftToRight", {"changed", "leftOnly", "rightOnly"},
       "1|a;2|b;3|c;", "1|a;2|b;3|c;", everything, 0},
      {"only the changed row to the right", left, right, "leftToRight", {"changed"},
       "1|a;2|b;3|c;", "1|a;2|b;4|e;", Json{{"inserted", 0}, {"updated", 1}, {"deleted", 0}}, 2},
      {"every difference to the left", left, right, "rightToLeft", {"changed", "leftOnly", "rightOnly"},
       "1|a;2|B;4|e;", "1|a;2|B;4|e;", everything, 0},
      {"same rows write nothing", left, right, "rightToLeft", {"same"},
       "1|a;2|b;3|c;", "1|a;2|B;4|e;", Json{{"inserted", 0}, {"updated", 0}, {"deleted", 0}}, 3},
      {"a column one side lacks keeps its values, or its default", left, wider, "leftToRight", {"changed", "leftOnly"},
       "1|a;2|b;3|c;", "1|a|x;2|b|y;3|c|d;4|e|z;", Json{{"inserted", 1}, {"updated", 2}, {"deleted", 0}}, 4},
      {"rows without rowid found by their key, a blob kept exactly", keyedLeft, keyedRight, "leftToRight",
       {"changed", "leftOnly", "rightOnly"}, "a|1|one;a|2|two;" + blobRow, "a|1|one;a|2|two;" + blobRow, everything, 0},
      {"each row chosen twice is written once", left, right, "leftToRight",
       {"changed", "leftOnly", "rightOnly", "rightOnly", "leftOnly", "changed"}, "1|a;2|b;3|c;", "1|a;2|b;3|c;",
       everything, 0},
      {"a row of a table without a key chosen twice is inserted once", unkeyedLeft, unkeyedRight, "leftToRight",
       {"leftOnly", "leftOnly"}, "a;b;c;", "a;b;c;", Json{{"inserted", 1}, {"updated", 0}, {"deleted", 0}}, 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string leftPath = folder.path("l.db");
    const std::string rightPath = folder.path("r.db");
    makeDatabase(leftPath, c.leftSql);
    makeDatabase(rightPath, c.rightSql);
    const std::string targetPath = c.direction == "leftToRight" ? rightPath : leftPath;
    const std::string targetBefore = rowsOf(targetPath, "t");
    SqliteEngine engine;
    ASSERT_EQ(engine.open(leftPath, rightPath).value("kind", ""), "ok");
    ASSERT_TRUE(engine.compareTable("t", "t", {}).contains("counts"));

    const Json result = engine.copyRows(c.direction, "t", seqsWithStatus(engine, c.statuses));
    ASSERT_EQ(result.value("ok", false), true) << result.dump();
    EXPECT_EQ(result["counts"], c.counts);
    EXPECT_TRUE(rowsOf(leftPath, "t") == c.leftRows) << rowsOf(leftPath, "t");
    EXPECT_TRUE(rowsOf(rightPath, "t") == c.rightRows) << rowsOf(rightPath, "t");
    // The backup holds the target's rows as they were before.
    EXPECT_EQ(result["targetPath"], targetPath);
    EXPECT_EQ(backupsIn(folder.root()), std::vector<std::string>{result["backupPath"].get<std::string>()});
    EXPECT_TRUE(rowsOf(result["backupPath"], "t") == targetBefore);
    // The comparison was made again, and the pages show it.
    const Json& counts = result["summary"]["counts"];
    EXPECT_EQ(counts["changed"].get<std::int64_t>() + counts["leftOnly"].get<std::int64_t>() +
                  counts["rightOnly"].get<std::int64_t>(),
              c.differencesAfter)
        << result["summary"];
    EXPECT_EQ(engine.page(0, 10, "diffOnly")["rows"].size(), static_cast<std::size_t>(c.differencesAfter));
  }
}

TEST(CopyRows, OnlyTheSessionsFirstWriteToASideIsBackedUp) {
  ScratchFolder folder;
  const std::string leftPath = folder.path("l.db");
  const std::string rightPath = folder.path("r.db");
  makeDatabase(leftPath, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b');");
  makeDatabase(rightPath, "CREATE TABLE t(id INTEGER PRIMARY KEY, v);");
  const std::string original = rowsOf(rightPath, "t");
  SqliteEngine engine;
  ASSERT_EQ(engine.open(leftPath, rightPath).value("kind", ""), "ok");
  engine.compareTable("t", "t", {});
  const Json first = engine.copyRows("leftToRight", "t", {1});
  const Json second = engine.copyRows("leftToRight", "t", {2});
  ASSERT_EQ(second.value("ok", false), true) << second.dump();
  EXPECT_EQ(first["backupPath"], second["backupPath"]);
  EXPECT_EQ(backupsIn(folder.root()).size(), 1u);
  EXPECT_TRUE(rowsOf(first["backupPath"], "t") == original);
  EXPECT_EQ(rowsOf(rightPath, "t"), "1|a;2|b;");

  // A new session backs up again, beside the first backup, which stays as it was.
  ASSERT_EQ(engine.open(leftPath, rightPath).value("kind", ""), "ok");
  engine.compareTable("t", "t", {});
  makeDatabase(leftPath, "UPDATE t SET v = 'A' WHERE id = 1;");
  engine.compareTable("t", "t", {});
  const Json third = engine.copyRows("leftToRight", "t", {1});
  ASSERT_EQ(third.value("ok", false), true) << third.dump();
  EXPECT_NE(third["backupPath"], first["backupPath"]);
  EXPECT_EQ(backupsIn(folder.root()).size(), 2u);
  EXPECT_TRUE(rowsOf(first["backupPath"], "t") == original);
}

TEST(CopyRows, AFailureLeavesTheTargetByteIdentical) {
  struct FailureCase {
    std::string name;
    std::vector<std::int64_t> rows;
    std::string message;  // prefix
    bool backedUp;
  };
  // Row 3 (only left) breaks the right side's UNIQUE(v) after row 2 was already updated.
  const std::vector<FailureCase> cases = {
      {"a constraint of the target", {2, 3}, "Copy rolled back: Insert of row 3 failed: UNIQUE constraint failed", true},
      {"a row not in the comparison", {2, 99}, "Row 99 is not in the comparison.", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string leftPath = folder.path("l.db");
    const std::string rightPath = folder.path("r.db");
    makeDatabase(leftPath, "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'a');");
    makeDatabase(rightPath, "CREATE TABLE t(id INTEGER PRIMARY KEY, v UNIQUE); INSERT INTO t VALUES(1,'a'),(2,'B');");
    SqliteEngine engine;
    ASSERT_EQ(engine.open(leftPath, rightPath).value("kind", ""), "ok");
    const FileSnapshot before = FileSnapshot::of(rightPath);
    engine.compareTable("t", "t", {});

    const Json result = engine.copyRows("leftToRight", "t", c.rows);
    EXPECT_EQ(result.value("error", "").rfind(c.message, 0), 0u) << result.dump();
    EXPECT_TRUE(FileSnapshot::of(rightPath) == before);
    EXPECT_FALSE(std::filesystem::exists(rightPath + "-journal"));
    EXPECT_EQ(backupsIn(folder.root()).size(), c.backedUp ? 1u : 0u);
    // The comparison is still there, with the rows it had.
    EXPECT_EQ(engine.page(0, 10, "all")["totalFiltered"], 3);
  }
}

}  // namespace
}  // namespace zt::sqlite
