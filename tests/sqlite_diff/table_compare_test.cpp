// table.compare and table.page: pairing by key and by position, the diff store, pages,
// progress, and the failures that must not pass for a finished comparison.
#include <gtest/gtest.h>

#include "sqlite_diff/diff_store.h"
#include "sqlite_diff/sqlite_engine.h"
#include "sqlite_diff/sqlite_session.h"
#include "sqlite_diff/table_compare.h"
#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/diff_page.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

// One table, under the same name on both sides, in a freshly made pair of databases. The name only
// labels failures.
struct CompareCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  std::string table;
  Json expectedSummary;  // without "elapsedMs"
  Json expectedRows;     // the "rows" of an unfiltered page
};

// The cases cover how rows are paired. A key both sides share pairs rows by value, in the key
// index's collation if the sides agree on it. With NOCASE on both sides, 'c' and 'C' are one row
// with k changed; with NOCASE on one side only, 'a' and 'A' stay two unpaired rows. If only one
// side declares a key, rows pair by position: (0,'new') at the front on the right shifts every
// pair, giving two changed rows and one rightOnly instead of a single added row.
TEST(TableCompare, SummariesAndPages) {
  // In the expected rows seq counts from 1 in merge order, and diffCols holds indices from 0 into
  // columns, filled only for changed rows. In the first case id 3 has 'c' against 'C', hence [1].
  // Values of 5 and 5.0 are equal, 5 and '5' are not. A column missing on the left reads as null,
  // so NULL on the right matches it and 7 does not. Rows of views carry null on both sides even
  // when they are the same. The integer 9007199254740993 appears as text because a double cannot
  // hold it exactly.
  const std::vector<CompareCase> cases = {
      {"shared key",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(2,'b'),(3,'C'),(4,'d');", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["id","v"],"primaryKey":["id"],"totalRows":4,
                       "counts":{"same":1,"changed":1,"leftOnly":1,"rightOnly":1}})j"),
       Json::parse(R"j([{"seq":1,"status":"leftOnly","diffCols":[],"left":[1,"a"],"right":null},
                        {"seq":2,"status":"same","diffCols":[],"left":[2,"b"],"right":[2,"b"]},
                        {"seq":3,"status":"changed","diffCols":[1],"left":[3,"c"],"right":[3,"C"]},
                        {"seq":4,"status":"rightOnly","diffCols":[],"left":null,"right":[4,"d"]}])j")},
      {"by position when keys differ",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,'x'),(2,'y');",
       "CREATE TABLE t(a PRIMARY KEY, b); INSERT INTO t VALUES(0,'new'),(1,'x'),(2,'y');", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["a","b"],"primaryKey":[],"totalRows":3,
                       "counts":{"same":0,"changed":2,"leftOnly":0,"rightOnly":1}})j"),
       Json::parse(R"j([{"seq":1,"status":"changed","diffCols":[0,1],"left":[1,"x"],"right":[0,"new"]},
                        {"seq":2,"status":"changed","diffCols":[0,1],"left":[2,"y"],"right":[1,"x"]},
                        {"seq":3,"status":"rightOnly","diffCols":[],"left":null,"right":[2,"y"]}])j")},
      {"right-only column, numbers across classes",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, n); INSERT INTO t VALUES(1,5),(2,5),(3,5);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, n, extra); INSERT INTO t VALUES(1,5.0,NULL),(2,'5',NULL),(3,5,7);", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["id","n","extra"],"primaryKey":["id"],
                       "totalRows":3,"counts":{"same":1,"changed":2,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"same","diffCols":[],"left":[1,5,null],"right":[1,5.0,null]},
                        {"seq":2,"status":"changed","diffCols":[1],"left":[2,5,null],"right":[2,"5",null]},
                        {"seq":3,"status":"changed","diffCols":[2],"left":[3,5,null],"right":[3,5,7]}])j")},
      {"key values across storage classes",
       "CREATE TABLE t(k PRIMARY KEY, v); INSERT INTO t VALUES(NULL,1),(3,1),('a',1),(x'01',1);",
       "CREATE TABLE t(k PRIMARY KEY, v); INSERT INTO t VALUES(x'01',1),('a',1),(3,1),(NULL,1);", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["k","v"],"primaryKey":["k"],"totalRows":4,
                       "counts":{"same":4,"changed":0,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"same","diffCols":[],"left":[null,1],"right":[null,1]},
                        {"seq":2,"status":"same","diffCols":[],"left":[3,1],"right":[3,1]},
                        {"seq":3,"status":"same","diffCols":[],"left":["a",1],"right":["a",1]},
                        {"seq":4,"status":"same","diffCols":[],"left":["[BLOB 1 bytes: 01]",1],
                         "right":["[BLOB 1 bytes: 01]",1]}])j")},
      {"without rowid, composite key",
       "CREATE TABLE w(a TEXT, b INT, v, PRIMARY KEY(a, b)) WITHOUT ROWID; INSERT INTO w VALUES('a',2,'x'),('b',1,'y');",
       "CREATE TABLE w(a TEXT, b INT, v, PRIMARY KEY(a, b)) WITHOUT ROWID; INSERT INTO w VALUES('a',2,'z');", "w",
       Json::parse(R"j({"leftTable":"w","rightTable":"w","columns":["a","b","v"],"primaryKey":["a","b"],
                       "totalRows":2,"counts":{"same":0,"changed":1,"leftOnly":1,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"changed","diffCols":[2],"left":["a",2,"x"],"right":["a",2,"z"]},
                        {"seq":2,"status":"leftOnly","diffCols":[],"left":["b",1,"y"],"right":null}])j")},
      {"without rowid, blob key is shown",
       "CREATE TABLE w(k BLOB PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES(x'00FF',1),(x'',2);",
       "CREATE TABLE w(k BLOB PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES(x'00FF',3),(x'',2);", "w",
       Json::parse(R"j({"leftTable":"w","rightTable":"w","columns":["k","v"],"primaryKey":["k"],"totalRows":2,
                       "counts":{"same":1,"changed":1,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"same","diffCols":[],"left":["[BLOB 0 bytes]",2],"right":["[BLOB 0 bytes]",2]},
                        {"seq":2,"status":"changed","diffCols":[1],"left":["[BLOB 2 bytes: 00FF]",1],
                         "right":["[BLOB 2 bytes: 00FF]",3]}])j")},
      {"key declared NOCASE merges in its order",
       "CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v); INSERT INTO t VALUES('a',1),('B',2);",
       "CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v); INSERT INTO t VALUES('B',2);", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["k","v"],"primaryKey":["k"],"totalRows":2,
                       "counts":{"same":1,"changed":0,"leftOnly":1,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"leftOnly","diffCols":[],"left":["a",1],"right":null},
                        {"seq":2,"status":"same","diffCols":[],"left":["B",2],"right":["B",2]}])j")},
      {"NOCASE key changed only in case is one changed row",
       "CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO t VALUES('Beta',1),('c',2);",
       "CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO t VALUES('BETA',1),('C',3);",
       "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["k","v"],"primaryKey":["k"],"totalRows":2,
                       "counts":{"same":0,"changed":2,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"changed","diffCols":[0],"left":["Beta",1],"right":["BETA",1]},
                        {"seq":2,"status":"changed","diffCols":[0,1],"left":["c",2],"right":["C",3]}])j")},
      {"RTRIM key with trailing spaces pairs",
       "CREATE TABLE t(k TEXT COLLATE RTRIM PRIMARY KEY, v); INSERT INTO t VALUES('a',1),('a!',2);",
       "CREATE TABLE t(k TEXT COLLATE RTRIM PRIMARY KEY, v); INSERT INTO t VALUES('a  ',1),('a!',2);", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["k","v"],"primaryKey":["k"],"totalRows":2,
                       "counts":{"same":1,"changed":1,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"changed","diffCols":[0],"left":["a",1],"right":["a  ",1]},
                        {"seq":2,"status":"same","diffCols":[],"left":["a!",2],"right":["a!",2]}])j")},
      {"the key index's collation, not the column's",
       "CREATE TABLE t(k TEXT, v, PRIMARY KEY(k COLLATE NOCASE)); INSERT INTO t VALUES('x',1),('Y',2);",
       "CREATE TABLE t(k TEXT, v, PRIMARY KEY(k COLLATE NOCASE)); INSERT INTO t VALUES('X',1),('y',2);", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["k","v"],"primaryKey":["k"],"totalRows":2,
                       "counts":{"same":0,"changed":2,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"changed","diffCols":[0],"left":["x",1],"right":["X",1]},
                        {"seq":2,"status":"changed","diffCols":[0],"left":["Y",2],"right":["y",2]}])j")},
      {"collations that differ between the sides pair exact keys only",
       "CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v); INSERT INTO t VALUES('a',1),('B',2);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES('A',1),('B',2);", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["k","v"],"primaryKey":["k"],"totalRows":3,
                       "counts":{"same":1,"changed":0,"leftOnly":1,"rightOnly":1}})j"),
       Json::parse(R"j([{"seq":1,"status":"rightOnly","diffCols":[],"left":null,"right":["A",1]},
                        {"seq":2,"status":"same","diffCols":[],"left":["B",2],"right":["B",2]},
                        {"seq":3,"status":"leftOnly","diffCols":[],"left":["a",1],"right":null}])j")},
      {"views by position",
       "CREATE VIEW v AS SELECT 1 AS a UNION ALL SELECT 2;", "CREATE VIEW v AS SELECT 1 AS a UNION ALL SELECT 3;", "v",
       Json::parse(R"j({"leftTable":"v","rightTable":"v","columns":["a"],"primaryKey":[],"totalRows":2,
                       "counts":{"same":1,"changed":1,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"same","diffCols":[],"left":null,"right":null},
                        {"seq":2,"status":"changed","diffCols":[0],"left":null,"right":null}])j")},
      {"empty tables",
       "CREATE TABLE t(a);", "CREATE TABLE t(a);", "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["a"],"primaryKey":[],"totalRows":0,
                       "counts":{"same":0,"changed":0,"leftOnly":0,"rightOnly":0}})j"),
       Json::array()},
      {"large integers and reals",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 9007199254740993), (2, 9e999), (3, 1.5);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 9007199254740993), (2, 9e999), (3, 1.5);",
       "t",
       Json::parse(R"j({"leftTable":"t","rightTable":"t","columns":["id","v"],"primaryKey":["id"],"totalRows":3,
                       "counts":{"same":3,"changed":0,"leftOnly":0,"rightOnly":0}})j"),
       Json::parse(R"j([{"seq":1,"status":"same","diffCols":[],"left":[1,"9007199254740993"],"right":[1,"9007199254740993"]},
                        {"seq":2,"status":"same","diffCols":[],"left":[2,"inf"],"right":[2,"inf"]},
                        {"seq":3,"status":"same","diffCols":[],"left":[3,1.5],"right":[3,1.5]}])j")},
  };
  for (const CompareCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A new folder and engine for each case, so no file or comparison carries over from the one
    // before.
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), testCase.leftSql);
    makeDatabase(folder.path("r.db"), testCase.rightSql);
    SqliteEngine engine;
    testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
    Json summary = engine.compareTable(testCase.table, testCase.table, {});
    // Stops the whole test at the first case that reports an error, while the EXPECT checks below
    // let the remaining cases run.
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    ASSERT_TRUE(summary["elapsedMs"].is_number_integer());
    // The duration differs from run to run. Its type is checked above, then it is removed so that
    // the rest of the summary can be compared as a whole, which also catches unexpected extra
    // fields.
    summary.erase("elapsedMs");
    EXPECT_EQ(summary, testCase.expectedSummary) << summary.dump();
    // A limit of 0 stands for the default of 200, more than any case here has rows.
    Json page = engine.page(0, 0, "all");
    EXPECT_EQ(page["rows"], testCase.expectedRows) << page["rows"].dump();
    EXPECT_EQ(page["columns"], testCase.expectedSummary["columns"]);
  }
}

TEST(TableCompare, DiffStoreRowsAndKeyTexts) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"),
               "CREATE TABLE w(a TEXT, b INT, v, PRIMARY KEY(a, b)) WITHOUT ROWID; INSERT INTO w VALUES('a',2,'x');"
               "CREATE TABLE r(id INTEGER PRIMARY KEY, v); INSERT INTO r VALUES(7,'x');");
  makeDatabase(folder.path("r.db"),
               "CREATE TABLE w(a TEXT, b INT, v, PRIMARY KEY(a, b)) WITHOUT ROWID; INSERT INTO w VALUES('a',2,'y');"
               "CREATE TABLE r(id INTEGER PRIMARY KEY, v); INSERT INTO r VALUES(7,'y');");
  // Works on the session directly instead of through the engine, because the test has to read the
  // diff store's own table.
  SqliteSession session;
  ASSERT_EQ(openSqlite(session, folder.path("l.db"), folder.path("r.db"))["kind"], "ok");
  // The fields are status, left and right rowid, left and right key, and changed columns. Table w
  // has no rowid, so its row is identified by the key as a JSON array, ["a",2]. Table r stores
  // rowid 7 on each side and leaves the key texts empty. Column v differs in both tables, which is
  // index 2 in w and 1 in r.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"w", R"j(changed|||["a",2]|["a",2]|[2])j"},
      {"r", "changed|7|7|||[1]"},
  };
  for (const auto& [table, expectedRow] : cases) {
    // Each call replaces the session's comparison, so the store has to be fetched anew after it
    // and not kept across iterations.
    ASSERT_FALSE(compareTable(session, table, table, {}).contains("error"));
    // In SQLite, joining NULL with || makes the whole text NULL. The ifnull calls turn unset
    // columns into empty fields, so that the row stays readable and the absent identities can be
    // checked.
    SqliteStatement rows = SqliteStatement::prepare(
        session.comparison.diffStore->connection(),
        "SELECT status || '|' || ifnull(left_rowid, '') || '|' || ifnull(right_rowid, '') || '|' || "
        "ifnull(left_pk, '') || '|' || ifnull(right_pk, '') || '|' || ifnull(diff_cols, '') FROM diff_rows");
    ASSERT_EQ(rows.step(), SQLITE_ROW);
    EXPECT_EQ(rows.columnText(0), expectedRow) << table;
    // A finished comparison must have its status index in place.
    SqliteStatement index = SqliteStatement::prepare(session.comparison.diffStore->connection(),
                                                     "SELECT 1 FROM sqlite_master WHERE name = 'idx_diff_status'");
    EXPECT_EQ(index.step(), SQLITE_ROW);
  }
}

// One page request and what the reply must hold. The expected offset and limit are the values
// really used, which may differ from those asked for.
struct PageCase {
  std::int64_t offset;
  std::int64_t limit;
  std::string filter;
  std::int64_t expectedOffset;
  std::int64_t expectedLimit;
  std::uint64_t expectedTotal;
  std::vector<std::int64_t> expectedSeqs;
};

TEST(TablePage, WindowsAndFilters) {
  ScratchFolder folder;
  // Merge order: 1 leftOnly, 2 same, 3 changed, 4 same, 5 rightOnly.
  makeDatabase(folder.path("l.db"),
               "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c'),(4,'d');");
  makeDatabase(folder.path("r.db"),
               "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(2,'b'),(3,'X'),(4,'d'),(5,'e');");
  SqliteEngine engine;
  testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
  ASSERT_FALSE(engine.compareTable("t", "t", {}).contains("error"));
  // A limit of 0 becomes 200, 5000 is cut to 2000 and an offset of -10 becomes 0. The offset
  // counts rows that pass the filter: the same rows are 2 and 4, so "same" from offset 1 lists
  // only 4. The total ignores the window, so offset 50 with "diff" gives no rows but still a total
  // of 3.
  const std::vector<PageCase> cases = {
      {0, 200, "all", 0, 200, 5, {1, 2, 3, 4, 5}},
      {0, 0, "all", 0, 200, 5, {1, 2, 3, 4, 5}},
      {-10, 5000, "all", 0, 2000, 5, {1, 2, 3, 4, 5}},
      {1, 2, "all", 1, 2, 5, {2, 3}},
      {0, 200, "diff", 0, 200, 3, {1, 3, 5}},
      {0, 200, "diffOnly", 0, 200, 3, {1, 3, 5}},
      {0, 200, "changed", 0, 200, 1, {3}},
      {0, 200, "leftOnly", 0, 200, 1, {1}},
      {0, 200, "rightOnly", 0, 200, 1, {5}},
      {1, 200, "same", 1, 200, 2, {4}},
      {0, 200, "All", 0, 200, 5, {1, 2, 3, 4, 5}},
      {50, 10, "diff", 50, 10, 3, {}},
  };
  for (const PageCase& testCase : cases) {
    SCOPED_TRACE(testCase.filter + " @" + std::to_string(testCase.offset));
    Json page = engine.page(testCase.offset, testCase.limit, testCase.filter);
    ASSERT_FALSE(page.contains("error")) << page.dump();
    EXPECT_EQ(page["offset"], testCase.expectedOffset);
    EXPECT_EQ(page["limit"], testCase.expectedLimit);
    // The filter comes back exactly as sent, "All" and "diffOnly" included.
    EXPECT_EQ(page["filter"], testCase.filter);
    EXPECT_EQ(page["totalFiltered"], testCase.expectedTotal);
    std::vector<std::int64_t> seqs;
    for (const Json& row : page["rows"]) seqs.push_back(row["seq"].get<std::int64_t>());
    EXPECT_EQ(seqs, testCase.expectedSeqs);
  }
}

TEST(TableCompare, ProgressEveryFiftyThousandRows) {
  ScratchFolder folder;
  // The recursive query makes 120000 rows with v equal to id, without a long list of literals.
  const std::string fill =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
      "INSERT INTO t SELECT i, i FROM n;";
  makeDatabase(folder.path("l.db"), fill);
  // Removes the 120 rows whose id is a multiple of 1000 from the right side only, so the merge
  // meets gaps all the way through.
  makeDatabase(folder.path("r.db"), fill + "DELETE FROM t WHERE id % 1000 = 0;");
  SqliteEngine engine;
  testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
  std::vector<Json> events;
  // Progress arrives as JSON text. Collecting the parsed events lets their number, and not only
  // their content, be checked.
  Json summary = engine.compareTable("t", "t", [&](const std::string& text) { events.push_back(Json::parse(text)); });
  ASSERT_FALSE(summary.contains("error")) << summary.dump();
  // 120000 / 1000 = 120 rows have no partner on the right.
  EXPECT_EQ(summary["counts"]["leftOnly"], 120);
  EXPECT_EQ(summary["totalRows"], 120000);
  // Events fall at 50000 and 100000. The next would be due at 150000, beyond the 120000 rows, and
  // the end of the run sends none of its own. The total in the event counts merged rows, not both
  // sides added together.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], Json::parse(R"({"type":"progress","stage":"table.compare","processed":50000,"total":120000})"));
  EXPECT_EQ(events[1]["processed"], 100000);
  Json page = engine.page(119990, 20, "all");
  // Offset 119990 leaves 10 of the 120000 rows, so the page is shorter than its limit of 20.
  EXPECT_EQ(page["rows"].size(), 10u);
  // The last row is one of those removed on the right, since 120000 is a multiple of 1000; its
  // left values must still be shown.
  EXPECT_EQ(page["rows"][9]["left"], Json::parse("[120000,120000]"));
}

TEST(TableCompare, FailuresLeaveNoComparison) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(a); INSERT INTO t VALUES(1); CREATE VIRTUAL TABLE f USING fts5(x);"
                                    "INSERT INTO f VALUES('one');");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(a); INSERT INTO t VALUES(1); CREATE VIRTUAL TABLE f USING fts5(x);"
                                    "INSERT INTO f VALUES('two');");
  SqliteEngine engine;
  // Before any pair is open, comparing and paging fail with different messages: one misses the
  // databases, the other a comparison.
  EXPECT_EQ(engine.compareTable("t", "t", {}), Json::parse(R"({"error":"No databases currently opened."})"));
  EXPECT_EQ(engine.page(0, 10, "all"), Json::parse(R"({"error":"No active table comparison."})"));
  testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing", "Table not found in opened databases."},
      {"f", "Left query failed: "},  // a virtual table lists no columns: nothing to compare
  };
  for (const auto& [table, messagePrefix] : cases) {
    // Each case starts from a good comparison that can be paged. Without it, the last check would
    // pass even if a failed run left the older result in place.
    ASSERT_FALSE(engine.compareTable("t", "t", {}).contains("error"));
    ASSERT_FALSE(engine.page(0, 10, "all").contains("error"));
    Json result = engine.compareTable(table, table, {});
    ASSERT_TRUE(result.contains("error")) << result.dump();
    // Only the beginning is compared, because the text after "Left query failed: " is not fixed
    // here.
    EXPECT_EQ(result["error"].get<std::string>().rfind(messagePrefix, 0), 0u) << result.dump();
    EXPECT_EQ(engine.page(0, 10, "all")["error"], "No active table comparison.");
  }
}

// The scratch store lives in a private 0700 folder and disappears with its comparison.
TEST(DiffStoreFile, NamedPrivateAndDeleted) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(a); INSERT INTO t VALUES(1);");
  SqliteSession session;
  // The same file on both sides is enough, as only the store's file and folder are of interest.
  ASSERT_EQ(openSqlite(session, folder.path("l.db"), folder.path("l.db"))["kind"], "ok");
  ASSERT_FALSE(compareTable(session, "t", "t", {}).contains("error"));
  // Kept as a copy, because the next comparison replaces the store this path came from.
  const std::filesystem::path first = session.comparison.diffStore->path();
  EXPECT_EQ(first.filename().string().rfind("zt_diff_idx_", 0), 0u);
  EXPECT_EQ(first.extension(), ".sqlite");
  EXPECT_TRUE(zt::testing::onlyThisUserMayEnter(first.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(first));
  // Comparing again must put the new store under another name and delete the old file, even though
  // the table is the same.
  ASSERT_FALSE(compareTable(session, "t", "t", {}).contains("error"));
  const std::filesystem::path second = session.comparison.diffStore->path();
  EXPECT_NE(first, second);
  EXPECT_FALSE(std::filesystem::exists(first));
  // Different numbers must give different names, whatever else goes into the name.
  EXPECT_NE(DiffStore::fileName(0), DiffStore::fileName(1));
  session.resetSession();
  EXPECT_FALSE(std::filesystem::exists(second));
  // A reset deletes the store's file but keeps the folder. The folder goes only when the session
  // itself ends, as the block below shows.
  EXPECT_TRUE(std::filesystem::exists(second.parent_path()));
  // Declared outside the block so that the path can still be checked once the session is
  // destroyed.
  std::filesystem::path otherFolder;
  {
    SqliteSession other;
    ASSERT_EQ(openSqlite(other, folder.path("l.db"), folder.path("l.db"))["kind"], "ok");
    ASSERT_FALSE(compareTable(other, "t", "t", {}).contains("error"));
    otherFolder = other.comparison.diffStore->path().parent_path();
    // The first session's folder still exists at this point, so two live sessions must not share
    // one.
    EXPECT_NE(otherFolder, second.parent_path());
  }
  EXPECT_FALSE(std::filesystem::exists(otherFolder));  // removed with its session
}

}  // namespace
}  // namespace zt::sqlite

namespace zt::sqlite {
namespace {

// Pages that start from a checkpoint must list exactly the rows a plain OFFSET would.
TEST(TablePage, FarOffsetsMatchPlainOffset) {
  ScratchFolder folder;
  const std::string fill =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) INSERT INTO t SELECT i, i FROM n;";
  // The left side lacks the multiples of 7, the right side those of 11, and the right flips the
  // sign of v for multiples of 5. So id 7 is rightOnly, 11 is leftOnly, 5 is changed, 1 is the
  // same and 77 is on neither side. That leaves 4000 - 51 = 3949 rows, with every status spread
  // over the whole range.
  makeDatabase(folder.path("l.db"), fill + "DELETE FROM t WHERE id % 7 = 0;");
  makeDatabase(folder.path("r.db"), fill + "DELETE FROM t WHERE id % 11 = 0; UPDATE t SET v = -v WHERE id % 5 = 0;");
  SqliteSession session;
  ASSERT_EQ(openSqlite(session, folder.path("l.db"), folder.path("r.db"))["kind"], "ok");
  ASSERT_FALSE(compareTable(session, "t", "t", {}).contains("error"));
  // Each filter name is paired with the SQL condition it must amount to. The leading space
  // matters, since the condition is appended straight after the table name.
  const std::vector<std::pair<std::string, std::string>> filters = {
      {"all", ""},
      {"diff", " WHERE status != 'same'"},
      {"changed", " WHERE status = 'changed'"},
      {"leftOnly", " WHERE status = 'leftOnly'"},
      {"rightOnly", " WHERE status = 'rightOnly'"},
      {"same", " WHERE status = 'same'"},
  };
  // Covers the start, 512 with both its neighbours, the step to 1024 and positions beyond the end.
  // Which offsets are too far depends on the filter: there are 3949 rows in all but only 312
  // leftOnly ones, so offset 300 leaves 12 of them and 511 none.
  const std::vector<std::int64_t> offsets = {0, 1, 300, 511, 512, 513, 1023, 1024, 1700, 2999, 3500, 4000, 9000};
  for (const auto& [filter, condition] : filters) {
    for (std::int64_t offset : offsets) {
      SCOPED_TRACE(filter + " @" + std::to_string(offset));
      // A limit of 700 lies below the maximum of 2000 and is used unchanged. The reference query
      // must ask for the same number.
      Json page = readPage(session, offset, 700, filter);
      ASSERT_FALSE(page.contains("error")) << page.dump();
      std::vector<std::int64_t> seqs;
      for (const Json& row : page["rows"]) seqs.push_back(row["seq"].get<std::int64_t>());
      // Reads the same store with an ordinary OFFSET, so the two lists can differ only in how the
      // page finds its starting row.
      SqliteStatement reference = SqliteStatement::prepare(
          session.comparison.diffStore->connection(),
          "SELECT seq FROM diff_rows" + condition + " ORDER BY seq LIMIT 700 OFFSET " + std::to_string(offset));
      std::vector<std::int64_t> expected;
      while (reference.step() == SQLITE_ROW) expected.push_back(reference.columnInt64(0));
      EXPECT_EQ(seqs, expected);
    }
  }
}

}  // namespace
}  // namespace zt::sqlite

namespace zt::sqlite {
namespace {

// Rows are written by the store's writer in batches: every row must arrive once, in merge
// order, with its identities, whatever batch it fell in.
TEST(DiffStoreRows, EveryRowInMergeOrderAcrossBatches) {
  // The same data in both kinds of table, because the first is identified in the store by rowid
  // and the second by key text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"rowid", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"},
      {"without rowid", "CREATE TABLE t(id INTEGER PRIMARY KEY, v) WITHOUT ROWID;"},
  };
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7000) INSERT INTO t SELECT i, i FROM n;";
  for (const auto& [name, create] : cases) {
    SCOPED_TRACE(name);
    const bool byRowid = name == "rowid";
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), create + fill);
    // The order of these statements matters. The 100 copies, ids 7001 to 7100, are made while ids
    // 1 to 100 are still complete; after the DELETE, 7007 and others would be missing. The last
    // two statements stop at id 7000 so that the copies stay untouched: 7007 is itself a multiple
    // of 7.
    makeDatabase(folder.path("r.db"), create + fill +
                                          "INSERT INTO t SELECT id + 7000, 0 FROM t WHERE id <= 100;"
                                          "DELETE FROM t WHERE id % 7 = 0 AND id <= 7000;"
                                          "UPDATE t SET v = -v WHERE id % 5 = 0 AND id <= 7000;");
    SqliteSession session;
    ASSERT_EQ(openSqlite(session, folder.path("l.db"), folder.path("r.db"))["kind"], "ok");
    Json summary = compareTable(session, "t", "t", {});
    ASSERT_FALSE(summary.contains("error")) << summary.dump();

    std::vector<std::string> expected;
    std::int64_t differing = 0;
    // Works out each stored row from its id alone. Together the two sides cover 1 to 7100 without
    // a gap, so the id is also the row's expected place in merge order.
    for (int id = 1; id <= 7100; ++id) {
      const std::string rowid = byRowid ? std::to_string(id) : "";
      // Just one of the two identities is filled: id 12 is "12" as a rowid, or "[12]" as a key
      // text.
      const std::string key = byRowid ? "" : "[" + std::to_string(id) + "]";
      // The order of the tests follows what was done to the right side. An id such as 35 is
      // divisible by 7 and by 5, but its row was deleted there, so it has to be leftOnly and not
      // changed.
      if (id > 7000) expected.push_back("rightOnly||" + rowid + "||" + key + "|");
      else if (id % 7 == 0) expected.push_back("leftOnly|" + rowid + "||" + key + "||");
      else if (id % 5 == 0) expected.push_back("changed|" + rowid + "|" + rowid + "|" + key + "|" + key + "|[1]");
      else expected.push_back("same|" + rowid + "|" + rowid + "|" + key + "|" + key + "|");
      // Counts each expected row whose text does not start with "same|". That makes 100 rightOnly,
      // 1000 leftOnly and 1200 changed rows, 2300 together.
      if (expected.back().rfind("same|", 0) != 0) ++differing;
    }
    const SqliteConnection& store = session.comparison.diffStore->connection();
    SqliteStatement rows = SqliteStatement::prepare(
        store, "SELECT seq, status || '|' || ifnull(left_rowid, '') || '|' || ifnull(right_rowid, '') || '|' || "
               "ifnull(left_pk, '') || '|' || ifnull(right_pk, '') || '|' || ifnull(diff_cols, '') "
               "FROM diff_rows ORDER BY seq");
    std::vector<std::string> stored;
    while (rows.step() == SQLITE_ROW) {
      // stored.size() is the number of rows read so far, so seq must run 1, 2, 3 and so on. A gap
      // or a repeat where one batch follows another fails here.
      EXPECT_EQ(rows.columnInt64(0), static_cast<std::int64_t>(stored.size()) + 1);
      stored.push_back(rows.columnText(1));
    }
    // Comparing the whole lists also catches a missing or extra row at the end, which the seq
    // check alone would not notice.
    EXPECT_EQ(stored, expected);
    // INDEXED BY makes SQLite refuse the query if it cannot use that index, so it cannot quietly
    // read the table instead. The count then shows that the index covers the rows of every batch.
    SqliteStatement indexed = SqliteStatement::prepare(
        store, "SELECT count(*) FROM diff_rows INDEXED BY idx_diff_status WHERE status != 'same'");
    ASSERT_EQ(indexed.step(), SQLITE_ROW);
    EXPECT_EQ(indexed.columnInt64(0), differing);
  }
}

}  // namespace
}  // namespace zt::sqlite
