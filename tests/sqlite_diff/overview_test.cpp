// db.open: pairing, item statuses, the quick data check and the open failures.
#include <gtest/gtest.h>

#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

// One pair of databases, given as SQL, with the items the engine must report for it. The items are
// compared whole, so a key that should be absent fails a case just like a wrong value: "structure"
// and "data" come only with the status "different", a virtual table has no "records", and a
// one-sided item holds null for both the name and the count of the side that lacks it.
struct OverviewCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  Json expectedItems;  // the whole "items" array
};

// Each case isolates one rule of pairing or status. Names pair when they differ in ASCII case
// only: Users pairs with users and gets "nameCaseDiffers", while Ärger and ärger stay two
// one-sided items. "structure" and "data" are judged separately: an extra column that is NULL in
// both rows gives structure true and data false, and the same column holding a 5 in one row turns
// data true as well. Physical row order does not count as a difference, with or without a key.
TEST(Overview, ItemsForPairs) {
  const std::vector<OverviewCase> cases = {
      {"identical",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b');",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"same","records":[2,2]}])")},
      {"letter case pairing",
       "CREATE TABLE Users(x);", "CREATE TABLE users(x);",
       Json::parse(R"([{"kind":"table","left":"Users","right":"users","status":"same","records":[0,0],
                       "nameCaseDiffers":true}])")},
      {"sorted by folded name",
       "CREATE TABLE b(x); CREATE TABLE A(x);", "CREATE TABLE a(x);",
       Json::parse(R"([{"kind":"table","left":"A","right":"a","status":"same","records":[0,0],"nameCaseDiffers":true},
                       {"kind":"table","left":"b","right":null,"status":"leftOnly","records":[0,null]}])")},
      {"right only",
       "", "CREATE TABLE r(x); INSERT INTO r VALUES(1),(2),(3);",
       Json::parse(R"([{"kind":"table","left":null,"right":"r","status":"rightOnly","records":[null,3]}])")},
      {"row counts differ",
       "CREATE TABLE t(x); INSERT INTO t VALUES(1);", "CREATE TABLE t(x); INSERT INTO t VALUES(1),(2);",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"different","records":[1,2],
                       "structure":false,"data":true}])")},
      {"empty tables, other columns",
       "CREATE TABLE t(a);", "CREATE TABLE t(a, b);",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"different","records":[0,0],
                       "structure":true,"data":false}])")},
      {"extra column all NULL",
       "CREATE TABLE t(a, extra); INSERT INTO t VALUES(1,NULL),(2,NULL);",
       "CREATE TABLE t(a); INSERT INTO t VALUES(1),(2);",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"different","records":[2,2],
                       "structure":true,"data":false}])")},
      {"extra column with a value",
       "CREATE TABLE t(a, extra); INSERT INTO t VALUES(1,NULL),(2,5);",
       "CREATE TABLE t(a); INSERT INTO t VALUES(1),(2);",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"different","records":[2,2],
                       "structure":true,"data":true}])")},
      {"integer equals real",
       "CREATE TABLE t(a); INSERT INTO t VALUES(1);", "CREATE TABLE t(a); INSERT INTO t VALUES(1.0);",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"same","records":[1,1]}])")},
      {"text differs from integer",
       "CREATE TABLE t(a); INSERT INTO t VALUES('1');", "CREATE TABLE t(a); INSERT INTO t VALUES(1);",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"different","records":[1,1],
                       "structure":false,"data":true}])")},
      {"same key, other physical order",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES('a',1),('b',2);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES('b',2),('a',1);",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"same","records":[2,2]}])")},
      {"no key, other physical order",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,'x'),(2,'y');",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(2,'y'),(1,'x');",
       Json::parse(R"([{"kind":"table","left":"t","right":"t","status":"same","records":[2,2]}])")},
      {"view over a missing table",
       "CREATE TABLE base(x); CREATE VIEW v AS SELECT x FROM base; DROP TABLE base;",
       "CREATE VIEW v AS SELECT 1 AS x;",
       Json::parse(R"([{"kind":"view","left":"v","right":"v","status":"unavailable","reason":"unreadable"}])")},
      {"same virtual tables",
       "CREATE VIRTUAL TABLE docs USING fts5(body);", "CREATE VIRTUAL TABLE docs USING fts5(body);",
       Json::parse(R"([{"kind":"table","left":"docs","right":"docs","status":"same","virtual":true},
                       {"kind":"table","left":"docs_config","right":"docs_config","status":"same","records":[1,1]},
                       {"kind":"table","left":"docs_content","right":"docs_content","status":"same","records":[0,0]},
                       {"kind":"table","left":"docs_data","right":"docs_data","status":"same","records":[2,2]},
                       {"kind":"table","left":"docs_docsize","right":"docs_docsize","status":"same","records":[0,0]},
                       {"kind":"table","left":"docs_idx","right":"docs_idx","status":"same","records":[0,0]}])")},
      {"virtual tables with other arguments",
       "CREATE VIRTUAL TABLE r USING rtree(id, a, b);", "CREATE VIRTUAL TABLE r USING rtree(id, x, y);",
       Json::parse(R"([{"kind":"table","left":"r","right":"r","status":"different","virtual":true,
                       "structure":true,"data":false},
                       {"kind":"table","left":"r_node","right":"r_node","status":"same","records":[1,1]},
                       {"kind":"table","left":"r_parent","right":"r_parent","status":"same","records":[0,0]},
                       {"kind":"table","left":"r_rowid","right":"r_rowid","status":"same","records":[0,0]}])")},
      {"names with quotes, spaces, keywords and Unicode",
       R"(CREATE TABLE "we""ird name"("select" INTEGER PRIMARY KEY, "ü v"); INSERT INTO "we""ird name" VALUES(1,'x');
          CREATE TABLE "Ärger"(a);)",
       R"(CREATE TABLE "we""ird name"("select" INTEGER PRIMARY KEY, "ü v"); INSERT INTO "we""ird name" VALUES(1,'y');
          CREATE TABLE "ärger"(a);)",
       Json::parse(R"([{"kind":"table","left":"we\"ird name","right":"we\"ird name","status":"different",
                        "records":[1,1],"structure":false,"data":true},
                       {"kind":"table","left":"Ärger","right":null,"status":"leftOnly","records":[0,null]},
                       {"kind":"table","left":null,"right":"ärger","status":"rightOnly","records":[null,0]}])")},
  };
  // Folder, databases and engine are made anew for each case, so no table or open session carries
  // over into the next one.
  for (const OverviewCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), testCase.leftSql);
    makeDatabase(folder.path("r.db"), testCase.rightSql);
    SqliteEngine engine;
    Json result = engine.open(folder.path("l.db"), folder.path("r.db"));
    // An ASSERT leaves the whole test, so the remaining cases do not run once an open fails; the
    // EXPECT checks below let the loop go on and report each mismatch under its case name.
    ASSERT_EQ(result["kind"], "ok") << result.dump();
    EXPECT_EQ(result["formats"], Json::parse(R"({"left":"sqlite","right":"sqlite"})"));
    EXPECT_EQ(result["crossType"], false);
    EXPECT_EQ(result["prompts"], Json::array());
    // Array equality is positional, so this also checks the sorting. With tables b and A on the
    // left and a on the right, the pair A/a must come before b, although a bytewise sort of the
    // left names would give the same result only because capitals come first.
    EXPECT_EQ(result["items"], testCase.expectedItems) << result["items"].dump();
  }
}

// Both sides own a sqlite_sequence table and the left also has sqlite_stat1, so a listing that
// took the catalog as it stands would return at least three items. The row counts of t differ as
// well (1 against 0), which does not matter here: only the number of items and the name are
// checked.
TEST(Overview, InternalTablesAreNotListed) {
  ScratchFolder folder;
  // AUTOINCREMENT creates sqlite_sequence; ANALYZE creates sqlite_stat1.
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO t DEFAULT VALUES; ANALYZE;");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT);");
  SqliteEngine engine;
  Json result = testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
  // Asserted rather than expected, because the next line reads the first item and needs it to
  // exist.
  ASSERT_EQ(result["items"].size(), 1u);
  EXPECT_EQ(result["items"][0]["left"], "t");
}

// One failing open. The two file fields are words that the lambda in the test turns into something
// on disk, and messagePrefix is matched at the start of the message, since the rest may be a path
// or a text from elsewhere.
struct FailureCase {
  std::string name;
  std::string leftFile;   // "missing", "db", "garbage", "dir", "fifo", "nul" (a database's path with a NUL after it)
  std::string rightFile;
  std::string code;
  std::string messagePrefix;
};

// Proves two things per case: the error reported by a failing open, and that the session opened
// before it does not survive. The first needs the left side to be looked at before the right, as
// with both files missing the message names the left one. The second needs a working comparison
// beforehand, otherwise the closing checks would pass on an engine that never had anything open.
TEST(Overview, OpenFailuresCloseTheSession) {
  const std::vector<FailureCase> cases = {
      {"left missing, right missing", "missing", "missing", "FILE_NOT_FOUND", "Left database file not found: "},
      {"left missing, right present", "missing", "db", "FILE_NOT_FOUND", "Left database file not found: "},
      {"right missing", "db", "missing", "FILE_NOT_FOUND", "Right database file not found: "},
      {"right not a database", "db", "garbage", "INSPECT_FAILED", "Right DB: "},
      {"left not a database", "garbage", "db", "INSPECT_FAILED", "Left DB: "},
      {"left is a folder", "dir", "db", "OPEN_FAILED", ""},
      {"right is a pipe", "db", "fifo", "OPEN_FAILED", "Right database is not a regular file: "},
      {"right path holds a NUL", "db", "nul", "FILE_NOT_FOUND", "Right database file not found: "},
  };
  for (const FailureCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScratchFolder folder;
    // Set by the lambda below, which cannot itself skip the case; the loop tests it after both
    // files are made.
    bool pipeRefused = false;
    // Makes what the word asks for at the given name and returns the path to open. "missing"
    // matches none of the branches, so nothing is created and the returned path leads nowhere.
    auto make = [&](const std::string& kind, const std::string& name) {
      const std::string path = folder.path(name);
      if (kind == "db") makeDatabase(path, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
      // The file exists but its bytes are not a SQLite header, so the failure has to come from
      // reading it (INSPECT_FAILED) and not from looking for it.
      if (kind == "garbage") testing::writeBytes(path, std::string(4096, 'x'));
      if (kind == "dir") std::filesystem::create_directory(path);
      if (kind == "fifo" && !zt::testing::makeNamedPipe(path)) pipeRefused = true;
      if (kind == "nul") {
        makeDatabase(path, "CREATE TABLE t(x);");
        // The length 3 is needed: built from the literal alone, the string would end at the NUL
        // and add nothing. A C call given this path would stop at the NUL and find the real
        // database just made, so the expected FILE_NOT_FOUND shows that the path is judged in
        // full.
        return path + std::string("\0.x", 3);
      }
      return path;
    };
    const std::string left = make(testCase.leftFile, "l.db");
    const std::string right = make(testCase.rightFile, "r.db");
    // Skips this case only; the ones after it still run.
    if (pipeRefused) continue;  // no named pipes in folders on this system
    makeDatabase(folder.path("ok.db"), "CREATE TABLE t(x); INSERT INTO t VALUES(1);");

    SqliteEngine engine;
    // The same good file serves both sides; it only has to give the engine a session and a table
    // comparison that the failing open can then discard.
    testing::openPair(engine, folder.path("ok.db"), folder.path("ok.db"));
    ASSERT_FALSE(engine.compareTable("t", "t", {}).contains("error"));

    // Uses the engine that still holds the good session, so whatever the checks below find gone
    // was dropped by this call.
    Json result = engine.open(left, right);
    EXPECT_EQ(result["kind"], "error");
    EXPECT_EQ(result["code"], testCase.code) << result.dump();
    EXPECT_EQ(result["prompts"], Json::array());
    // Searching backwards from position 0 can match only at index 0, which makes this a "starts
    // with" test; a prefix found further on gives npos and fails.
    EXPECT_EQ(result["message"].get<std::string>().rfind(testCase.messagePrefix, 0), 0u) << result.dump();
    if (testCase.code == "FILE_NOT_FOUND") {
      // For a file not found the rest of the message is known: the path as it was passed in. The
      // first letter of the prefix picks the side, so "Right database..." expects the right path,
      // including the NUL and the ".x" after it in the NUL case.
      EXPECT_EQ(result["message"], testCase.messagePrefix + (testCase.messagePrefix[0] == 'L' ? left : right));
    }
    // The earlier comparison is gone and nothing is open.
    EXPECT_EQ(engine.page(0, 10, "all")["error"], "No active table comparison.");
    // page complains about the missing comparison, compareTable about the missing databases, and
    // structure below reports the same state as a null value with no error text.
    EXPECT_EQ(engine.compareTable("t", "t", {})["error"], "No databases currently opened.");
    EXPECT_TRUE(engine.structure("t", "t").is_null());
  }
}

// The null and the 0 in "records" mean different things: the left has no table t at all, while the
// right has one without rows.
TEST(Overview, EmptyFileIsAnEmptyDatabase) {
  ScratchFolder folder;
  testing::writeBytes(folder.path("empty.db"), "");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(x);");
  SqliteEngine engine;
  Json result = testing::openPair(engine, folder.path("empty.db"), folder.path("r.db"));
  EXPECT_EQ(result["items"], Json::parse(R"([{"kind":"table","left":null,"right":"t","status":"rightOnly","records":[null,0]}])"));
}

// Two tables named t and the answer expected from the quick data check alone, whatever their
// structures look like.
struct ProbeCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  bool same;
};

// Calls the check directly, below the engine, so that a structural difference cannot hide its
// answer. Columns are matched by name, and one that exists on a single side counts as data only if
// it holds something other than NULL: a NULL in a against a NULL in b is the same, while an extra
// b holding x'00' is not. Tables with different primary keys can still be the same, as with (1, 2)
// keyed by a on one side and by b on the other.
TEST(Overview, ProbeDataSame) {
  const std::vector<ProbeCase> cases = {
      {"both empty", "CREATE TABLE t(a);", "CREATE TABLE t(b);", true},
      {"no common column, extras NULL", "CREATE TABLE t(a); INSERT INTO t VALUES(NULL);",
       "CREATE TABLE t(b); INSERT INTO t VALUES(NULL);", true},
      {"right extra holds a value", "CREATE TABLE t(a); INSERT INTO t VALUES(1);",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(1, x'00');", false},
      {"blob bytes differ", "CREATE TABLE t(a); INSERT INTO t VALUES(x'0001');",
       "CREATE TABLE t(a); INSERT INTO t VALUES(x'0002');", false},
      {"empty blob equals empty blob", "CREATE TABLE t(a); INSERT INTO t VALUES(x'');",
       "CREATE TABLE t(a); INSERT INTO t VALUES(x'');", true},
      {"NULL equals NULL", "CREATE TABLE t(a, b); INSERT INTO t VALUES(NULL, 1);",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(NULL, 1);", true},
      {"different keys pair by column order", "CREATE TABLE t(a PRIMARY KEY, b); INSERT INTO t VALUES(1, 2);",
       "CREATE TABLE t(a, b PRIMARY KEY); INSERT INTO t VALUES(1, 2);", true},
  };
  for (const ProbeCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), testCase.leftSql);
    makeDatabase(folder.path("r.db"), testCase.rightSql);
    SqliteSession session;
    // Has to succeed before the next statement, which dereferences the result of findTable on each
    // side without a test.
    ASSERT_EQ(openSqlite(session, folder.path("l.db"), folder.path("r.db"))["kind"], "ok");
    EXPECT_EQ(probeDataSame(session.leftDb, *session.findTable(Side::Left, "t"), session.rightDb,
                            *session.findTable(Side::Right, "t")),
              testCase.same);
  }
}

}  // namespace
}  // namespace zt::sqlite
