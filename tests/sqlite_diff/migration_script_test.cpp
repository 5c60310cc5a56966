// db.migrationSql: the exact script text for each kind of difference, the reply forms
// with and without a file, and the failures that must never pass for a complete script.
#include <gtest/gtest.h>

#include "sqlite_diff/migration_script.h"
#include "sqlite_diff/schema_loader.h"
#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/migration_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;
using testing::scriptBody;

// One row of the table test below. leftSql and rightSql each build a scratch database, and the
// script is asked for from left to right, so the left file is the source whose state the script
// must give to the right file, the target. The name is more than a label: the loop recognises the
// R-Tree case by how its name starts, so renaming that row means changing the check there too.
struct ScriptCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  std::string body;  // expected text between BEGIN and COMMIT (left to right)
  std::uint64_t statementCount;
  // Passed on to migrationSql. With false, a table found only in the target adds nothing to the
  // script, so the same pair of databases expects an empty body and 0 statements instead of one
  // DROP TABLE.
  bool includeDrops = true;
};

// The expected texts show two kinds of rebuild. When a column is added or the table name differs
// in case, the target table is dropped and refilled with INSERTs from the source. When the columns
// are the same but the definition differs, the old table is renamed to __zt_old_t and its rows are
// copied by INSERT ... SELECT, so rows equal on both sides do not appear in the script.
// legacy_alter_table is on around the rename so that SQLite does not rewrite references to t in
// triggers and views.
TEST(MigrationScript, SectionsForEachKindOfDifference) {
  // The order of statements matters in several rows. With UNIQUE, ids 1 and 2 hold 'a' and 'b' in
  // the target and must swap; setting id 1 to 'b' while id 2 still holds it would break the
  // constraint, so the deletes precede the inserts. With the added CHECK, the target row holding
  // 'bad' has to go before the copy into the new table. A NULL key needs IS NULL, since = NULL
  // matches no row. In the AUTOINCREMENT row the table data is equal, but the deleted third row
  // leaves the source counter at 3 against 2, so sqlite_sequence alone is synced.
  const std::vector<ScriptCase> cases = {
      {"identical", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');", "", 0},
      {"table only in the source with rows, an index and a trigger",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,NULL),(3,2.5);"
       "CREATE INDEX t_v ON t(v); CREATE TRIGGER t_tr AFTER INSERT ON t BEGIN SELECT 1; END;",
       "",
       "-- Create table t\nCREATE TABLE t(id INTEGER PRIMARY KEY, v);\n"
       "INSERT INTO \"t\" (\"id\", \"v\") VALUES (1, 'a');\nINSERT INTO \"t\" (\"id\", \"v\") VALUES (2, NULL);\n"
       "INSERT INTO \"t\" (\"id\", \"v\") VALUES (3, 2.5);\nCREATE INDEX t_v ON t(v);\n"
       "CREATE TRIGGER t_tr AFTER INSERT ON t BEGIN SELECT 1; END;\n\n",
       6},
      {"table only in the target, drops off", "", "CREATE TABLE gone(x);", "", 0, false},
      {"table only in the target, drops on", "", "CREATE TABLE gone(x);",
       "-- Drop target-only table gone\nDROP TABLE IF EXISTS \"gone\";\n\n", 1},
      {"column added in the source rebuilds",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); INSERT INTO t VALUES(1,'x','y');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a); INSERT INTO t VALUES(1,'x'),(2,'z');",
       "-- Rebuild table t (schema changed)\nDROP TABLE IF EXISTS \"t\";\n"
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b);\n"
       "INSERT INTO \"t\" (\"id\", \"a\", \"b\") VALUES (1, 'x', 'y');\n\n",
       3},
      {"case-only name difference rebuilds", "CREATE TABLE Users(id INTEGER PRIMARY KEY);",
       "CREATE TABLE users(id INTEGER PRIMARY KEY);",
       "-- Rebuild table Users (schema changed)\nDROP TABLE IF EXISTS \"users\";\n"
       "CREATE TABLE Users(id INTEGER PRIMARY KEY);\n\n",
       2},
      {"columns in another order rebuild, the rows copied inside the database",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); INSERT INTO t VALUES(1,'x','y');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, b, a); INSERT INTO t VALUES(1,'y','x');",
       "-- Rebuild table t (definition changed)\nPRAGMA legacy_alter_table = ON;\n"
       "ALTER TABLE \"t\" RENAME TO \"__zt_old_t\";\nPRAGMA legacy_alter_table = OFF;\n"
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b);\n"
       "INSERT INTO \"t\" (\"id\", \"a\", \"b\") SELECT \"id\", \"a\", \"b\" FROM \"__zt_old_t\";\n"
       "DROP TABLE \"__zt_old_t\";\nPRAGMA foreign_key_check(\"t\");\n\n",
       4},
      {"a CHECK added: rows the source lacks go before the copy, its own come after",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v CHECK (v <> 'bad')); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); CREATE TRIGGER tr AFTER DELETE ON t BEGIN SELECT 1; END;"
       "INSERT INTO t VALUES(1,'a'),(2,'bad'),(4,'d');",
       "-- Rebuild table t (definition changed)\nDROP TRIGGER IF EXISTS \"tr\";\n"
       "DELETE FROM \"t\" WHERE \"id\" = 2;\nDELETE FROM \"t\" WHERE \"id\" = 4;\n"
       "PRAGMA legacy_alter_table = ON;\nALTER TABLE \"t\" RENAME TO \"__zt_old_t\";\n"
       "PRAGMA legacy_alter_table = OFF;\nCREATE TABLE t(id INTEGER PRIMARY KEY, v CHECK (v <> 'bad'));\n"
       "INSERT INTO \"t\" (\"id\", \"v\") SELECT \"id\", \"v\" FROM \"__zt_old_t\";\n"
       "DROP TABLE \"__zt_old_t\";\nINSERT INTO \"t\" (\"id\", \"v\") VALUES (2, 'b');\n"
       "INSERT INTO \"t\" (\"id\", \"v\") VALUES (3, 'c');\nPRAGMA foreign_key_check(\"t\");\n\n",
       9},
      {"white space and quoting alone are no definition change",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'x');",
       "CREATE TABLE \"t\" ( [id] INTEGER PRIMARY KEY,\n  `v` ); INSERT INTO t VALUES(1,'x');", "", 0},
      {"a key changed only in case is an UPDATE of the row matched under NOCASE",
       "CREATE TABLE c(code TEXT COLLATE NOCASE PRIMARY KEY, n); INSERT INTO c VALUES('Beta',1),('d',2),('e',3);",
       "CREATE TABLE c(code TEXT COLLATE NOCASE PRIMARY KEY, n); INSERT INTO c VALUES('BETA',1),('D',9),('E',3);",
       "-- Sync data for table c\nUPDATE \"c\" SET \"code\" = 'Beta' WHERE \"code\" = 'BETA';\n"
       "UPDATE \"c\" SET \"code\" = 'd', \"n\" = 2 WHERE \"code\" = 'D';\n"
       "UPDATE \"c\" SET \"code\" = 'e' WHERE \"code\" = 'E';\n\n",
       3},
      {"one changed row is one UPDATE",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v, w); INSERT INTO t VALUES(1,'a',1),(2,'b',2),(3,'c',3);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v, w); INSERT INTO t VALUES(1,'a',1),(2,'x',9),(3,'c',3);",
       "-- Sync data for table t\nUPDATE \"t\" SET \"v\" = 'b', \"w\" = 2 WHERE \"id\" = 2;\n\n", 1},
      {"unique columns: changed rows are deleted first and inserted last",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v UNIQUE); INSERT INTO t VALUES(1,'b'),(2,'a'),(3,'c');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v UNIQUE); INSERT INTO t VALUES(1,'a'),(2,'b'),(4,'d');",
       "-- Sync data for table t\nDELETE FROM \"t\" WHERE \"id\" = 1;\nDELETE FROM \"t\" WHERE \"id\" = 2;\n"
       "DELETE FROM \"t\" WHERE \"id\" = 4;\nINSERT INTO \"t\" (\"id\", \"v\") VALUES (1, 'b');\n"
       "INSERT INTO \"t\" (\"id\", \"v\") VALUES (2, 'a');\nINSERT INTO \"t\" (\"id\", \"v\") VALUES (3, 'c');\n\n",
       6},
      {"inserted and deleted keys, NULL key by IS NULL",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES('a',1),('c',3);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES(NULL,0),('b',2),('c',3);",
       "-- Sync data for table t\nDELETE FROM \"t\" WHERE \"k\" IS NULL;\n"
       "INSERT INTO \"t\" (\"k\", \"v\") VALUES ('a', 1);\nDELETE FROM \"t\" WHERE \"k\" = 'b';\n\n",
       3},
      {"INTEGER 5 against REAL 5.0 is no change", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,5);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,5.0);", "", 0},
      {"no primary key: delete all and insert all", "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,'x'),(2,'y');",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,'x'),(2,'z');",
       "-- Sync data for table t\nDELETE FROM \"t\";\nINSERT INTO \"t\" (\"a\", \"b\") VALUES (1, 'x');\n"
       "INSERT INTO \"t\" (\"a\", \"b\") VALUES (2, 'y');\n\n",
       3},
      {"changed index text: drop and create, no comment line", "CREATE TABLE t(a, b); CREATE INDEX i ON t(a);",
       "CREATE TABLE t(a, b); CREATE INDEX i ON t(b); CREATE INDEX extra ON t(a, b);",
       "DROP INDEX IF EXISTS \"extra\";\nDROP INDEX IF EXISTS \"i\";\nCREATE INDEX i ON t(a);\n", 3},
      {"triggers are lifted around data statements",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); CREATE TRIGGER tr AFTER UPDATE ON t BEGIN SELECT 1; END;"
       "INSERT INTO t VALUES(1,'new');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); CREATE TRIGGER tr AFTER UPDATE ON t BEGIN SELECT 1; END;"
       "INSERT INTO t VALUES(1,'old');",
       "DROP TRIGGER IF EXISTS \"tr\";\n-- Sync data for table t\nUPDATE \"t\" SET \"v\" = 'new' WHERE \"id\" = 1;\n\n"
       "CREATE TRIGGER tr AFTER UPDATE ON t BEGIN SELECT 1; END;\n",
       3},
      {"views: create, update and drop",
       "CREATE VIEW a AS SELECT 1 AS x; CREATE VIEW b AS SELECT 2 AS y;",
       "CREATE VIEW b AS SELECT 3 AS y; CREATE VIEW c AS SELECT 4 AS z;",
       "-- Drop view c\nDROP VIEW IF EXISTS \"c\";\n\n"
       "-- Create view a\nCREATE VIEW a AS SELECT 1 AS x;\n\n-- Update view b\nDROP VIEW IF EXISTS \"b\";\n"
       "CREATE VIEW b AS SELECT 2 AS y;\n\n",
       4},
      {"target-only drops come first", "CREATE TABLE b(x); CREATE INDEX shared ON b(x);",
       "CREATE TABLE a(x); CREATE INDEX shared ON a(x);",
       "-- Drop target-only table a\nDROP TABLE IF EXISTS \"a\";\n\n"
       "-- Create table b\nCREATE TABLE b(x);\nCREATE INDEX shared ON b(x);\n\n",
       3},
      {"AUTOINCREMENT counters follow the source",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES('a'),('b'),('c');"
       "DELETE FROM t WHERE id = 3;",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES('a'),('b');",
       "-- Sync data for table sqlite_sequence\nDELETE FROM \"sqlite_sequence\";\n"
       "INSERT INTO \"sqlite_sequence\" (\"name\", \"seq\") VALUES ('t', 3);\n\n",
       2},
      {"full-text storage tables are skipped, docs_archive is not",
       "CREATE VIRTUAL TABLE docs USING fts5(body); INSERT INTO docs VALUES('same words');"
       "CREATE TABLE docs_archive(id INTEGER PRIMARY KEY, t); INSERT INTO docs_archive VALUES(1,'kept');",
       "CREATE VIRTUAL TABLE docs USING fts5(body); INSERT INTO docs VALUES('same words');"
       "CREATE TABLE docs_archive(id INTEGER PRIMARY KEY, t);",
       "-- Sync data for table docs_archive\nINSERT INTO \"docs_archive\" (\"id\", \"t\") VALUES (1, 'kept');\n\n", 1},
      {"virtual table with other arguments is recreated and its storage copied",
       "CREATE VIRTUAL TABLE rt USING rtree(id, a, b);", "CREATE VIRTUAL TABLE rt USING rtree(id, x0, x1, y0, y1);",
       "-- Recreate virtual table rt\nDROP TABLE IF EXISTS \"rt\";\nCREATE VIRTUAL TABLE rt USING rtree(id, a, b);\n\n"
       "-- Sync data for table rt_node\nDELETE FROM \"rt_node\";\n"
       "INSERT INTO \"rt_node\" (\"nodeno\", \"data\") VALUES (1, X'" + std::string(2 * 1024 - 2 * 0, '0').substr(0, 0) +
           "NODE');\n\n"
           "-- Sync data for table rt_parent\nDELETE FROM \"rt_parent\";\n\n"
           "-- Sync data for table rt_rowid\nDELETE FROM \"rt_rowid\";\n\n",
       6},
  };
  for (const ScriptCase& testCase : cases) {
    // The expectations below are shared by all rows, so the trace is what tells which row a
    // failure belongs to.
    SCOPED_TRACE(testCase.name);
    // A new folder for each row lets the fixed names l.db and r.db be used again without meeting
    // tables from the row before. It is declared before the engine, so the engine is destroyed
    // first.
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), testCase.leftSql);
    makeDatabase(folder.path("r.db"), testCase.rightSql);
    SqliteEngine engine;
    // A reply without "kind" reads as an empty string and fails here too. A failed ASSERT leaves
    // the whole test, so later rows do not run, while the EXPECT checks at the end of the loop let
    // it go on.
    ASSERT_EQ(engine.open(folder.path("l.db"), folder.path("r.db")).value("kind", ""), "ok");
    Json result = engine.migrationSql("leftToRight", "", testCase.includeDrops);
    ASSERT_TRUE(result.value("ok", false)) << result.dump();
    std::string body = scriptBody(result.value("sql", ""));
    // rfind with position 0 looks for a match at the very start only, so this is a "starts with"
    // test on the row's name.
    if (testCase.name.rfind("virtual table with other arguments", 0) == 0) {
      // The R-Tree root node is a page of zeros whose size depends on the page size.
      std::size_t node = body.find("VALUES (1, X'");
      // Searching from npos gives npos again, so this is harmless when the INSERT is not found;
      // the assertion that follows stops the test before either position is used for the
      // replacement.
      std::size_t close = body.find("');", node);
      ASSERT_NE(node, std::string::npos);
      // The 13 is the length of "VALUES (1, X'", so the replacement starts just after the opening
      // quote and ends just before the closing one. Whatever the number of hex digits, the line
      // then reads VALUES (1, X'NODE'); as the expected body has it.
      body.replace(node + 13, close - node - 13, "NODE");
    }
    // The whole text is compared, so the order of sections, the blank line that ends a section and
    // the quoting of names are all part of what is pinned here. A deliberate change of the script
    // format has to be repeated in the expected bodies.
    EXPECT_EQ(body, testCase.body);
    EXPECT_EQ(result["statementCount"], testCase.statementCount);
  }
}

// Both files hold the same empty table, so the script is only its fixed frame and can be compared
// as a whole, header included.
TEST(MigrationScript, HeaderDirectionAndReplyForms) {
  ScratchFolder folder;
  std::string left = folder.path("l.db");
  std::string right = folder.path("r.db");
  makeDatabase(left, "CREATE TABLE t(x);");
  makeDatabase(right, "CREATE TABLE t(x);");
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  // Each tuple holds the direction asked for, the direction the reply must name, its wording in
  // the header, and the two paths with the line break and Target label already between them. An
  // unknown direction such as "sideways" is treated as leftToRight and is reported that way, not
  // echoed.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {"leftToRight", "leftToRight", "Left -> Right", left + "\n-- Target: " + right},
      {"rightToLeft", "rightToLeft", "Right -> Left", right + "\n-- Target: " + left},
      {"sideways", "leftToRight", "Left -> Right", left + "\n-- Target: " + right},
  };
  for (const auto& [direction, used, header, paths] : cases) {
    Json result = engine.migrationSql(direction, "", true);
    EXPECT_EQ(result["direction"], used);
    EXPECT_EQ(result["truncated"], false);
    std::string expected = "-- Zentrel Desktop Pro Migration Script\n-- Direction: " + header + "\n-- Source: " + paths +
                           "\n\nPRAGMA foreign_keys = OFF;\nBEGIN TRANSACTION;\n\nCOMMIT;\nPRAGMA foreign_keys = ON;\n";
    EXPECT_EQ(result["sql"], expected);
    // totalBytes covers the header and the frame as well as the statements.
    EXPECT_EQ(result["totalBytes"], expected.size());
    EXPECT_EQ(result["statementCount"], 0);
  }
  std::string output = folder.path("out.sql");
  Json written = engine.migrationSql("rightToLeft", output, true);
  // The comparison is on the whole object, so with an output path the reply must not carry sql,
  // truncated or totalBytes; the text goes to the file alone.
  EXPECT_EQ(written,
            (Json{{"ok", true}, {"direction", "rightToLeft"}, {"statementCount", 0}, {"outputPath", output}}));
  // The file must match the reply form byte for byte. This holds only while the script text
  // depends on nothing but the two databases, their paths and the direction; a time of creation in
  // the header, for instance, could make the two calls differ.
  EXPECT_EQ(testing::readBytes(output), engine.migrationSql("rightToLeft", "", true)["sql"]);
}

// The recursive query yields 1 to 3000, since the last step taken is from 2999. Each INSERT line
// has at least 58 bytes, so the script is over 174,000 bytes long, well past the 65,536 that a
// reply carries.
TEST(MigrationScript, LongScriptIsCutInTheReplyOnly) {
  ScratchFolder folder;
  std::string left = folder.path("l.db");
  makeDatabase(left, "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                     "INSERT INTO t SELECT i, 'value number ' || i FROM n;");
  // With an empty target the table is created from nothing, which puts every source row into the
  // script as an INSERT.
  makeDatabase(folder.path("r.db"), "");
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, folder.path("r.db")).value("kind", ""), "ok");
  Json reply = engine.migrationSql("leftToRight", "", true);
  ASSERT_TRUE(reply.value("ok", false));
  // One CREATE TABLE and 3000 INSERTs. The count is that of the full script, although the text in
  // the reply ends earlier.
  EXPECT_EQ(reply["statementCount"], 3001);
  EXPECT_EQ(reply["truncated"], true);
  engine.migrationSql("leftToRight", folder.path("full.sql"), true);
  std::string full = testing::readBytes(folder.path("full.sql"));
  // The size reported is the full one, so a caller can tell how much of the script the reply
  // leaves out.
  EXPECT_EQ(reply["totalBytes"], full.size());
  // The cut is made at a byte count, wherever that falls within a statement, and no closing COMMIT
  // is added. A truncated reply is thus a preview; the script to run is the one written to a file.
  EXPECT_EQ(reply["sql"], full.substr(0, 65536));
}

// Every way the script could come out incomplete is a failure, and the sync then
// leaves the target alone.
TEST(MigrationScript, IncompleteScriptsAreFailures) {
  // A row states how the left file is prepared, what happens to it once the engine has it open,
  // and how the error must begin. The right file is the same for all rows.
  struct FailureCase {
    std::string name;
    std::string leftSql;
    std::string afterOpenSql;  // run on the left file after db.open
    std::string outputPath;    // "" for the reply form; "OUT" for a file in the folder
    // Only the start is compared, so wording that follows it, such as the column name after "no
    // such column", may vary.
    std::string messageStart;
  };
  // The first two rows change the source behind the engine's back, so that reading the rows fails
  // after the pair was opened. The writable_schema rows store a CREATE text that SQLite would not
  // have stored itself. In one, a second statement would run along with the CREATE and drop the
  // target's victim table; in the other, the trailing comment would swallow the semicolon that the
  // script puts after the text.
  std::vector<FailureCase> cases = {
      {"source table gone after open", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');",
       "DROP TABLE t;", "", "Cannot read rows of table t: no such table: t"},
      {"source column gone after open",
       "CREATE TABLE keep(id INTEGER PRIMARY KEY, v, w); INSERT INTO keep VALUES(1,'a','b');",
       "ALTER TABLE keep DROP COLUMN w;", "OUT", "Cannot read rows of table keep: no such column"},
      {"folder missing", "CREATE TABLE t(x);", "", "/nonexistent-folder/out.sql",
       "Cannot open output SQL file for writing: /nonexistent-folder/out.sql: " + zt::testing::missingFolderReason()},
      {"second statement hidden in a CREATE text",
       "CREATE TABLE t(x); PRAGMA writable_schema = ON;"
       "UPDATE sqlite_master SET sql = 'CREATE TABLE t(x); DROP TABLE victim' WHERE name = 't';",
       "", "", "The CREATE text of t is not a single SQL statement."},
      {"CREATE text ending in a comment",
       "CREATE TABLE t(x); PRAGMA writable_schema = ON;"
       "UPDATE sqlite_master SET sql = 'CREATE TABLE t(x) -- note' WHERE name = 't';",
       "", "", "The CREATE text of t is not a single SQL statement."},
  };
  // The row is added at run time because the device path may be null, and building a std::string
  // from a null pointer is undefined.
  if (zt::testing::kDeviceFile != nullptr)
    cases.push_back({"device as output", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');", "",
                     zt::testing::kDeviceFile,
                     std::string("Cannot open output SQL file for writing: ") + zt::testing::kDeviceFile + ": not a regular file"});
  for (const FailureCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScratchFolder folder;
    std::string left = folder.path("l.db");
    std::string right = folder.path("r.db");
    makeDatabase(left, testCase.leftSql);
    // The target holds a table with a row, so a script that ran by mistake, with drops on, would
    // have something to destroy and the snapshot comparison would show it.
    makeDatabase(right, "CREATE TABLE victim(y); INSERT INTO victim VALUES(1);");
    SqliteEngine engine;
    ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
    // This has to come after open: done earlier, the engine would simply read the changed schema
    // and find nothing wrong.
    if (!testCase.afterOpenSql.empty()) makeDatabase(left, testCase.afterOpenSql);
    // The scratch folder exists only inside the loop, so the table can hold no more than the
    // marker "OUT" for a path in it.
    std::string output = testCase.outputPath == "OUT" ? folder.path("out.sql") : testCase.outputPath;
    Json result = engine.migrationSql("leftToRight", output, true);
    // A reply without "error" gives an empty string, in which the prefix is not found, so an
    // unexpected success fails here as well.
    EXPECT_EQ(result.value("error", "").rfind(testCase.messageStart, 0), 0u) << result.dump();
    // A failure has no "ok" key at all, not one set to false. Callers can rely on the key being
    // there only on success.
    EXPECT_FALSE(result.contains("ok"));

    // These two rows fail because of the output path alone. applySync takes no such path, so it
    // would not meet the same failure.
    if (testCase.name == "device as output" || testCase.name == "folder missing") continue;
    // Taken after migrationSql and right before applySync, so the comparison below covers the sync
    // call only.
    testing::FileSnapshot before = testing::FileSnapshot::of(right);
    Json sync = engine.applySync("leftToRight", true);
    // The sync must stop for the same reason as the script, with the same message.
    EXPECT_EQ(sync.value("error", "").rfind(testCase.messageStart, 0), 0u) << sync.dump();
    EXPECT_TRUE(testing::FileSnapshot::of(right) == before);
    // No backup may be left in the folder by a sync that failed. The walk covers the folder's top
    // level, where both databases lie.
    for (const auto& entry : std::filesystem::directory_iterator(folder.root()))
      EXPECT_EQ(entry.path().filename().string().find(".bak_"), std::string::npos) << entry.path();
  }
}

// An engine on which open was not called answers with an error object instead of throwing, and
// that object has no other key.
TEST(MigrationScript, NoOpenPair) {
  SqliteEngine engine;
  EXPECT_EQ(engine.migrationSql("leftToRight", "", true), Json::parse(R"({"error":"No databases currently opened."})"));
}

// A line break would end a "--" comment, and the rest of the name would then run as SQL. So the
// comment line shows the name with a space in its place, while the CREATE text keeps the break,
// where it stays inside the quoted name.
TEST(MigrationScript, LineBreaksInNamesStayInsideComments) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE \"x\nDROP TABLE victim;\"(a); INSERT INTO \"x\nDROP TABLE victim;\" VALUES(1);");
  makeDatabase(folder.path("r.db"), "CREATE TABLE victim(y);");
  SqliteEngine engine;
  ASSERT_EQ(engine.open(folder.path("l.db"), folder.path("r.db")).value("kind", ""), "ok");
  // Drops are off, so the target-only table victim adds no section and the body starts with the
  // created table.
  std::string body = scriptBody(engine.migrationSql("leftToRight", "", false).value("sql", ""));
  // Only the beginning is compared; the INSERT for the table's single row follows it and is not
  // checked here.
  EXPECT_EQ(body.rfind("-- Create table x DROP TABLE victim;\nCREATE TABLE \"x\nDROP TABLE victim;\"(a);\n", 0), 0u)
      << body;
}

TEST(MigrationScript, ShadowTablesAsSqliteReportsThem) {
  ScratchFolder folder;
  // "gone" uses a module this build lacks, so SQLite cannot name its storage; tables
  // named after it plus "_" count as its storage then.
  makeDatabase(folder.path("d.db"), "CREATE VIRTUAL TABLE docs USING fts5(body); CREATE TABLE docs_archive(x);"
                                    "CREATE VIRTUAL TABLE rt USING rtree(id, a, b);"
                                    "CREATE VIRTUAL TABLE old USING fts4(body);"
                                    "CREATE TABLE gone_data(x); CREATE TABLE Gone_Index(y); CREATE TABLE gone(z);"
                                    "CREATE TABLE gonee_x(z); PRAGMA writable_schema = ON;"
                                    "UPDATE sqlite_master SET sql = 'CREATE VIRTUAL TABLE gone USING zt_absent(z)',"
                                    " rootpage = 0 WHERE name = 'gone';");
  std::string error;
  SqliteConnection db = SqliteConnection::open(folder.path("d.db"), SQLITE_OPEN_READONLY, error, "");
  std::vector<SqliteTable> tables;
  // The helpers below work on the list filled here, so a failed load ends the test and prints the
  // loader's message.
  ASSERT_TRUE(loadSchema(db, tables, error)) << error;
  std::set<std::string> shadows = shadowTableNames(db, tables);
  // docs_archive is missing from the set although its name starts with "docs_", because the fts5
  // module is present and does not claim it. gonee_x is missing because the prefix must be "gone"
  // followed directly by "_". The match ignores case, but the table's own spelling is kept, and so
  // Gone_Index sorts first, ahead of the lower-case names.
  EXPECT_EQ(shadows, (std::set<std::string>{"Gone_Index", "docs_config", "docs_content", "docs_data", "docs_docsize",
                                             "docs_idx", "gone_data", "old_content", "old_docsize", "old_segdir",
                                             "old_segments", "old_stat", "rt_node", "rt_parent", "rt_rowid"}));
  // This helper gets no connection, only the loaded tables, and returns just the names matched by
  // prefix for the absent module, not the storage of docs, rt or old.
  EXPECT_EQ(storageOfMissingModules(tables), (std::set<std::string>{"Gone_Index", "gone_data"}));
  EXPECT_TRUE(isShadowTable("docs_data", shadows));
  EXPECT_FALSE(isShadowTable("docs_archive", shadows));
  // The virtual table itself is not part of its own storage.
  EXPECT_FALSE(isShadowTable("docs", shadows));
}

}  // namespace
}  // namespace zt::sqlite
