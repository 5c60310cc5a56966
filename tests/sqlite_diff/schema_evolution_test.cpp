// Schema evolutions that once left the target of a migration different from its source:
// keys with a collation, full-text tables (and virtual tables whose module is missing),
// definitions that change without a column change, and AUTOINCREMENT counters. Each ends
// with the target equal to the source, by the sqlite3 shell and by db.applySync.
#include <gtest/gtest.h>

#include <filesystem>

#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/migration_fixture.h"

namespace zt::sqlite {
namespace {

using testing::PairCase;
using testing::ScratchFolder;
using testing::expectScriptEqualizes;
using testing::makeDatabase;
using testing::scriptBody;

// Two databases made from SQL text, in a scratch folder of their own.
struct DatabasePair {
  // The members below are initialized before this body runs, so both paths are ready when the
  // databases are written to them.
  DatabasePair(const std::string& leftSql, const std::string& rightSql) {
    makeDatabase(left, leftSql);
    makeDatabase(right, rightSql);
  }
  // Must stay declared before the two paths: members are initialized in declaration order, and
  // both initializers call folder.path.
  ScratchFolder folder;
  std::string left = folder.path("l.db");
  std::string right = folder.path("r.db");
};

// Counts the places where part starts in text. The search resumes one character after each hit,
// not after its end, so overlapping hits count too: "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Runs `sql` on a database and returns its rows, "|" between cells, one row per line.
std::string query(const std::string& path, const std::string& sql) {
  // Path and statement are quoted separately so that each reaches the shell tool as a single
  // argument. A sqlite3 command must be available. Its default output ends every row with a
  // newline, which is why the expected strings in the tests do as well.
  testing::CommandResult result = testing::runCommand("sqlite3 " + testing::shellQuote(path) + " " +
                                                      testing::shellQuote(sql));
  return result.output;
}

// Takes each side as the source once. A table found only on the left is thus created in one run
// and dropped in the other, and a definition is both added and removed.
void expectBothDirections(const PairCase& pair) {
  expectScriptEqualizes(pair, "leftToRight");
  expectScriptEqualizes(pair, "rightToLeft");
}

// The capitals are mixed on purpose. Under NOCASE the keys run alpha, Beta, Delta, epsilon, gamma;
// bytewise they would run Beta, Delta, alpha, epsilon, gamma. Walking both tables in one order
// while comparing keys in the other would mispair rows.
const char* const kCodesLeft =
    "CREATE TABLE Codes(code TEXT COLLATE NOCASE PRIMARY KEY, label TEXT);"
    "INSERT INTO Codes VALUES('alpha','A'),('Beta','B'),('gamma','G'),('Delta','D'),('epsilon','E');";
// Against the left side, Beta has another label, gamma, Delta and epsilon are equal, alpha is
// missing, and Zeta and apple are extra.
const char* const kCodesRight =
    "CREATE TABLE Codes(code TEXT COLLATE NOCASE PRIMARY KEY, label TEXT);"
    "INSERT INTO Codes VALUES('Beta','B2'),('gamma','G'),('Delta','D'),('epsilon','E'),('Zeta','Z'),('apple','P');";

// Follows one pair through comparison, script text, a run in the shell and applySync, then hands
// harder collation cases to expectBothDirections. The engine keeps the first pair open throughout,
// so the steps that need the right database unchanged come before applySync.
TEST(SchemaEvolution, KeysWithACollation) {
  DatabasePair pair(kCodesLeft, kCodesRight);
  const std::string& left = pair.left;
  const std::string& right = pair.right;
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  Json summary = engine.compareTable("Codes", "Codes", {});
  // Same are gamma, Delta and epsilon; changed is Beta (B against B2); left only is alpha; right
  // only are apple and Zeta.
  EXPECT_EQ(summary["counts"], Json::parse(R"({"same":3,"changed":1,"leftOnly":1,"rightOnly":2})"));
  Json script = engine.migrationSql("leftToRight", "", true);
  // The statements follow the NOCASE key order, alpha, apple, Beta, Zeta, and the three equal rows
  // produce none. The target is the right side, so its extra rows are deleted and Beta takes the
  // label of the left.
  EXPECT_EQ(scriptBody(script.value("sql", "")),
            "-- Sync data for table Codes\n"
            "INSERT INTO \"Codes\" (\"code\", \"label\") VALUES ('alpha', 'A');\n"
            "DELETE FROM \"Codes\" WHERE \"code\" = 'apple';\n"
            "UPDATE \"Codes\" SET \"label\" = 'B' WHERE \"code\" = 'Beta';\n"
            "DELETE FROM \"Codes\" WHERE \"code\" = 'Zeta';\n\n");

  // Run without -bail, as a user might: nothing fails, and Beta and Delta stay.
  std::string scriptPath = pair.folder.path("script.sql");
  testing::writeBytes(scriptPath, script.value("sql", ""));
  std::string shellTarget = pair.folder.path("shell.db");
  // The script runs on a copy because applySync below needs the right database still in its
  // original state.
  std::filesystem::copy_file(right, shellTarget);
  testing::CommandResult shell =
      testing::runCommand("sqlite3 " + testing::shellQuote(shellTarget) + " < " + testing::shellQuote(scriptPath));
  EXPECT_EQ(shell.output, "");
  // ORDER BY uses the collation of the column, so Beta sorts after alpha here. The five rows are
  // exactly those of the left side.
  EXPECT_EQ(query(shellTarget, "SELECT code, label FROM Codes ORDER BY code"),
            "alpha|A\nBeta|B\nDelta|D\nepsilon|E\ngamma|G\n");

  // Goes through the engine and changes the right database itself, unlike the shell run above.
  Json applied = engine.applySync("leftToRight", true);
  EXPECT_TRUE(applied.value("ok", false)) << applied.dump();

  expectBothDirections({"the Codes table", kCodesLeft, kCodesRight});
  // Keys such as 'Mixed' and 'MIXED' are equal to the collation but not as bytes, so the target
  // still has to take the spelling of the source. Table u adds an ordering problem: from left to
  // right, row 1 becomes 'red' while row 2 still holds 'Red', and row 3 'green' arrives while row
  // 4 holds 'Green'. Both clash with the NOCASE UNIQUE constraint unless the old values are out of
  // the way first.
  expectBothDirections(
      {"keys and unique values that change only in case or trailing spaces",
       "CREATE TABLE n(k TEXT COLLATE NOCASE PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO n VALUES('Mixed',1),('b',2);"
       "CREATE TABLE r(k TEXT COLLATE RTRIM PRIMARY KEY, v); INSERT INTO r VALUES('pad',1),('x',2);"
       // The key's index collates NOCASE, the column itself BINARY: an UPDATE found by the
       // source's key would match nothing.
       "CREATE TABLE i(k TEXT, v, PRIMARY KEY(k COLLATE NOCASE)); INSERT INTO i VALUES('key',1);"
       "CREATE TABLE u(id INTEGER PRIMARY KEY, tag TEXT COLLATE NOCASE UNIQUE);"
       "INSERT INTO u VALUES(1,'red'),(2,'Blue'),(3,'green');",
       "CREATE TABLE n(k TEXT COLLATE NOCASE PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO n VALUES('MIXED',1),('B',3);"
       "CREATE TABLE r(k TEXT COLLATE RTRIM PRIMARY KEY, v); INSERT INTO r VALUES('pad   ',1),('x ',5);"
       "CREATE TABLE i(k TEXT, v, PRIMARY KEY(k COLLATE NOCASE)); INSERT INTO i VALUES('KEY',1);"
       "CREATE TABLE u(id INTEGER PRIMARY KEY, tag TEXT COLLATE NOCASE UNIQUE);"
       "INSERT INTO u VALUES(1,'BLUE'),(2,'Red'),(4,'Green');"});
}

// A virtual table named "gone" over a module this build lacks, with a storage table of
// its own, written straight into the catalog (no build at hand has such a module).
const char* const kMissingModule =
    "CREATE TABLE gone(x); CREATE TABLE gone_data(id INTEGER PRIMARY KEY, block);"
    "INSERT INTO gone_data VALUES(1, X'0102');"
    "PRAGMA writable_schema = ON;"
    "UPDATE sqlite_master SET sql = 'CREATE VIRTUAL TABLE gone USING zt_absent(x)', rootpage = 0 WHERE name = 'gone';"
    "PRAGMA writable_schema = OFF;";

// A full-text table keeps its content in ordinary tables that its module creates along with it.
// The script must therefore create the virtual table alone and fill it, and those storage tables
// must not be treated as tables of their own.
TEST(SchemaEvolution, FullTextTables) {
  DatabasePair pair("CREATE VIRTUAL TABLE f USING fts4(body); INSERT INTO f VALUES('hello world'),('more text');",
                    "CREATE TABLE other(x);");
  const std::string& left = pair.left;
  const std::string& right = pair.right;
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  std::string body = scriptBody(engine.migrationSql("leftToRight", "", true).value("sql", ""));
  EXPECT_EQ(occurrences(body, "CREATE VIRTUAL TABLE f USING fts4(body);"), 1u) << body;
  // "CREATE VIRTUAL TABLE" does not contain this text, so the statement counted above does not add
  // to it.
  EXPECT_EQ(occurrences(body, "CREATE TABLE"), 0u) << body;  // its storage comes with it
  Json applied = engine.applySync("leftToRight", true);
  EXPECT_TRUE(applied.value("ok", false)) << applied.dump();
  // MATCH is answered from the full-text index, so this shows that the index was built in the
  // target and not merely that the rows arrived. Only one of the two source rows contains the
  // word.
  EXPECT_EQ(query(right, "SELECT body FROM f WHERE f MATCH 'hello'"), "hello world\n");

  // Either side has tables that the other lacks, so each direction both creates and drops, virtual
  // tables included.
  expectBothDirections({"FTS4 and FTS5 on one side",
                        "CREATE VIRTUAL TABLE f4 USING fts4(title, body); INSERT INTO f4 VALUES('a','b c');"
                        "CREATE VIRTUAL TABLE f5 USING fts5(body); INSERT INTO f5 VALUES('five');",
                        "CREATE TABLE plain(x); INSERT INTO plain VALUES(1);"});
  // Deleting 'one' and then adding 'quatre' leaves the right f4 with rowids 2 and 3, against 1 to
  // 3 on the left. The sides thus differ in which rowids exist as well as in their text.
  expectBothDirections({"FTS4 and FTS5 on both sides with changed rows",
                        "CREATE VIRTUAL TABLE f4 USING fts4(body); INSERT INTO f4 VALUES('one'),('two'),('three');"
                        "CREATE VIRTUAL TABLE f5 USING fts5(body); INSERT INTO f5 VALUES('left words');",
                        "CREATE VIRTUAL TABLE f4 USING fts4(body); INSERT INTO f4 VALUES('one'),('deux');"
                        "DELETE FROM f4 WHERE body = 'one'; INSERT INTO f4 VALUES('quatre');"
                        "CREATE VIRTUAL TABLE f5 USING fts5(body); INSERT INTO f5 VALUES('right'),('words');"});
  // The unusable table is alike on both sides and must not keep t from being synced, where row 1
  // changes and row 2 exists on the right only.
  expectBothDirections({"a module missing on both sides, the rest synced",
                        std::string(kMissingModule) + "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
                                                      "INSERT INTO t VALUES(1,'new');",
                        std::string(kMissingModule) + "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
                                                      "INSERT INTO t VALUES(1,'old'),(2,'gone');"});
}

// A table whose module is absent can be neither read, created nor dropped, so it is reported and
// then kept out of the sync together with its storage table, while the ordinary table t beside it
// is still brought over.
TEST(SchemaEvolution, MissingModuleIsUnavailableAndLeftAlone) {
  DatabasePair pair(std::string(kMissingModule) + "CREATE TABLE t(v); INSERT INTO t VALUES('source');",
                    "CREATE TABLE t(v); INSERT INTO t VALUES('target');");
  const std::string& left = pair.left;
  const std::string& right = pair.right;
  SqliteEngine engine;
  Json opened = engine.open(left, right);
  // The status is "unavailable" and not "leftOnly", although the right side has no such table, and
  // the item names the module that is needed. There are no "records", as the rows cannot be
  // counted.
  EXPECT_EQ(testing::itemNamed(opened, "gone"),
            Json::parse(R"({"kind":"table","left":"gone","right":null,"status":"unavailable","virtual":true,
                            "reason":"moduleMissing","module":"zt_absent"})"));
  // From left to right the table would have to be created, from right to left dropped; neither is
  // possible, so both scripts must carry the same notice.
  for (const std::string& direction : {"leftToRight", "rightToLeft"}) {
    SCOPED_TRACE(direction);
    std::string body = scriptBody(engine.migrationSql(direction, "", true).value("sql", ""));
    EXPECT_EQ(occurrences(body, "-- Virtual table gone left alone: module zt_absent is not available\n"), 1u) << body;
    // The storage table looks like any ordinary table in the catalog. Left to the general rules it
    // would be copied in one direction and dropped in the other, which would tear it from its
    // virtual table.
    EXPECT_EQ(occurrences(body, "gone_data"), 0u) << body;
  }
  Json applied = engine.applySync("leftToRight", true);
  ASSERT_TRUE(applied.value("ok", false)) << applied.dump();
  EXPECT_EQ(query(right, "SELECT v FROM t"), "source\n");
  // The catalog of the target holds t alone, so neither the virtual table nor its storage table
  // was brought over.
  EXPECT_EQ(query(right, "SELECT name FROM sqlite_master ORDER BY name"), "t\n");
}

// A table can need a rebuild even though its column list is the same on both sides. The first part
// follows a foreign key whose parent was renamed; the list after it runs through other clauses,
// each of which must be seen as a structural difference and be carried over in both directions.
TEST(SchemaEvolution, DefinitionsThatChangeWithoutAColumnChange) {
  // The right side renamed Genre to Genres, which rewrote Track's REFERENCES clause.
  const std::string music = "CREATE TABLE Genre(GenreId INTEGER PRIMARY KEY, Name TEXT);"
                            "CREATE TABLE Track(TrackId INTEGER PRIMARY KEY, Name TEXT,"
                            " GenreId INTEGER REFERENCES Genre(GenreId));"
                            "CREATE INDEX TrackGenre ON Track(GenreId);"
                            "INSERT INTO Genre VALUES(1,'Rock'),(2,'Jazz');"
                            "INSERT INTO Track VALUES(1,'One',1),(2,'Two',2),(3,'Three',1);";
  // The UPDATE gives Track a changed row on top of its new definition, so the sync has to bring
  // over both.
  const std::string renamed = music + "ALTER TABLE Genre RENAME TO Genres; UPDATE Track SET Name = 'Uno' WHERE TrackId = 1;";
  DatabasePair pair(music, renamed);
  const std::string& left = pair.left;
  const std::string& right = pair.right;
  SqliteEngine engine;
  Json opened = engine.open(left, right);
  Json track = testing::itemNamed(opened, "Track");
  EXPECT_EQ(track["status"], "different");
  // The columns of Track are identical; the difference lies in the REFERENCES clause alone.
  EXPECT_EQ(track["structure"], true);
  Json structure = engine.structure("Track", "Track");
  ASSERT_FALSE(structure["objects"].empty());
  EXPECT_EQ(structure["objects"][0]["kind"], "definition");
  // The definition has to be reported word for word as the catalog stores it. The newline is added
  // because the shell ends its row with one.
  EXPECT_EQ(structure["objects"][0].value("right", "") + "\n",
            query(right, "SELECT sql FROM sqlite_master WHERE name = 'Track'"));
  // Here the left database is the target, so Genres has to arrive there along with the Track that
  // refers to it.
  Json applied = engine.applySync("rightToLeft", true);
  ASSERT_TRUE(applied.value("ok", false)) << applied.dump();
  // Track now points at Genres, so rows referencing it go in with foreign keys enforced.
  EXPECT_EQ(query(left, "PRAGMA foreign_keys = ON; INSERT INTO Track VALUES(4,'Four',2); SELECT count(*) FROM Track;"),
            "4\n");
  // Compares the stored text itself: a rebuild that left its own wording or a temporary name in
  // the definition would fail here even with the right columns and rows.
  EXPECT_EQ(query(left, "SELECT sql FROM sqlite_master WHERE name = 'Track'"),
            query(right, "SELECT sql FROM sqlite_master WHERE name = 'Track'"));

  // Starts again from the SQL texts, since the left database of the pair above has been synced and
  // has gained a fourth Track row.
  expectBothDirections({"a renamed table referenced by a foreign key", music, renamed});
  // Some sides hold rows that the definition on the other side forbids: v = -6 under CHECK (v >
  // 0), (1, 1) twice under UNIQUE(a, b), and the keys 'b' and 'B' under a NOCASE primary key. When
  // such a side is the target, its old rows cannot all be moved into the new table; the result has
  // to be the rows of the source.
  const std::vector<PairCase> changes = {
      {"WITHOUT ROWID toggled", "CREATE TABLE t(k TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO t VALUES('a',1),('b',2);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES('a',1),('c',3);"},
      {"columns reordered", "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); INSERT INTO t VALUES(1,'x','y'),(2,'p','q');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, b, a); INSERT INTO t VALUES(1,'y','x'),(3,'r','s');"},
      {"CHECK added, a row breaking it on the other side",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v CHECK (v > 0)); INSERT INTO t VALUES(1,5),(2,6);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,5),(2,-6),(3,-1);"},
      {"table UNIQUE constraint",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b, UNIQUE(a, b)); INSERT INTO t VALUES(1,1,1),(2,1,2);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); INSERT INTO t VALUES(1,1,1),(2,1,1);"},
      {"FOREIGN KEY clause", "CREATE TABLE p(id INTEGER PRIMARY KEY); INSERT INTO p VALUES(1);"
                             "CREATE TABLE c(id INTEGER PRIMARY KEY, pid, FOREIGN KEY(pid) REFERENCES p(id));"
                             "INSERT INTO c VALUES(1,1);",
       "CREATE TABLE p(id INTEGER PRIMARY KEY); INSERT INTO p VALUES(1);"
       "CREATE TABLE c(id INTEGER PRIMARY KEY, pid); INSERT INTO c VALUES(1,1),(2,7);"},
      {"COLLATE of a column", "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT COLLATE NOCASE); INSERT INTO t VALUES(1,'A');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES(1,'a');"},
      {"COLLATE of a text key",
       "CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v); INSERT INTO t VALUES('a',1),('B',2);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES('A',1),('b',2),('B',3);"},
      {"DEFAULT changed", "CREATE TABLE t(id INTEGER PRIMARY KEY, v DEFAULT 1); INSERT INTO t VALUES(1,1);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v DEFAULT 2); INSERT INTO t VALUES(1,2);"},
      {"GENERATED expression changed",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, g AS (a * 2)); INSERT INTO t(id, a) VALUES(1,1),(2,2);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, g AS (a * 3)); INSERT INTO t(id, a) VALUES(1,1);"},
      {"a view over the rebuilt table", "CREATE TABLE t(id INTEGER PRIMARY KEY, v NOT NULL ON CONFLICT IGNORE);"
                                        "CREATE VIEW tv AS SELECT v FROM t; INSERT INTO t VALUES(1,'x');"
                                        "CREATE TRIGGER tt AFTER INSERT ON t BEGIN SELECT 1; END;",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v NOT NULL); CREATE VIEW tv AS SELECT v FROM t;"
       "INSERT INTO t VALUES(1,'y'); CREATE TRIGGER tt AFTER DELETE ON t BEGIN SELECT 2; END;"},
  };
  for (const PairCase& change : changes) {
    DatabasePair changed(change.leftSql, change.rightSql);
    SqliteEngine pairEngine;
    // In the foreign key case the clause sits on the child table c, and p is equal on both sides;
    // the other cases have just one table, t.
    Json item = testing::itemNamed(pairEngine.open(changed.left, changed.right),
                                   change.name == "FOREIGN KEY clause" ? "c" : "t");
    // Checked before syncing, because a difference that open does not see as structural could
    // otherwise pass unnoticed here. It is an EXPECT, so the remaining cases still run.
    EXPECT_EQ(item["structure"], true) << change.name << ": " << item.dump();
    expectBothDirections(change);
  }
}

// SQLite keeps the highest key handed out for each AUTOINCREMENT table in sqlite_sequence, and
// inserting rows alone does not reproduce it. After a sync the target must hold the counters of
// the source, so that the next key it hands out is the same.
TEST(SchemaEvolution, AutoincrementCountersFollowTheSource) {
  // In the first case the left side hands out keys 1 to 4 and then deletes 3 and 4, so its counter
  // is 4 while its largest key is 2. Refilling a rebuilt table with those two rows would leave the
  // counter at 2. The last case is similar, with counter 3 over largest key 2. In the third, the
  // source has no counter row, so the 2 in the target has to go.
  const std::vector<PairCase> cases = {
      {"a rebuilt table keeps the source's counter above its largest key",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v CHECK (v <> ''));"
       "INSERT INTO t(v) VALUES('a'),('b'),('c'),('d'); DELETE FROM t WHERE id > 2;",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES('a'),('x'),('y');"},
      {"a dropped table leaves no counter",
       "CREATE TABLE keep(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO keep(v) VALUES(1);",
       "CREATE TABLE keep(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO keep(v) VALUES(1);"
       "CREATE TABLE gone(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO gone(v) VALUES(1),(2);"},
      {"a source without counters empties the target's",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES(1),(2);"},
      {"a table rebuilt for a new column",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v, w); INSERT INTO t(v) VALUES(1),(2),(3);"
       "DELETE FROM t WHERE id = 3;",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES(1);"},
  };
  // Each side of every case declares an AUTOINCREMENT table, so sqlite_sequence exists wherever
  // this runs. Sorting by name keeps the order in which counters were written out of the
  // comparison.
  const std::string counters = "SELECT name, seq FROM sqlite_sequence ORDER BY name";
  for (const PairCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    DatabasePair pair(testCase.leftSql, testCase.rightSql);
    SqliteEngine engine;
    ASSERT_EQ(engine.open(pair.left, pair.right).value("kind", ""), "ok");
    Json applied = engine.applySync("leftToRight", true);
    ASSERT_TRUE(applied.value("ok", false)) << applied.dump();
    // Reads both files after the sync and compares the whole list, so a counter left behind for a
    // dropped table fails as surely as a wrong number.
    EXPECT_EQ(query(pair.right, counters), query(pair.left, counters));
    // The other direction starts from the SQL texts again, as the right database of this pair has
    // already been changed.
    expectScriptEqualizes(testCase, "rightToLeft");
  }
}

}  // namespace
}  // namespace zt::sqlite
