// Schema loading and the structure comparison of two tables.
#include <gtest/gtest.h>

#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/schema_loader.h"
#include "sqlite_diff/structure_compare.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

// Checks how a virtual table's module is read from its CREATE text, how a database file is loaded
// into SqliteTable records, and how two tables are compared part by part. The loading tests write
// a scratch database with makeDatabase, open it read-only and inspect the vector that loadSchema
// fills. The comparison tests go through a session: two databases are written, openSqlite opens
// the pair, and compareStructure looks tables up by name and answers in Json. Files must be
// written before they are opened, and a session with nothing open yields only null. No state
// passes from one test to another.
TEST(Schema, VirtualModuleOf) {
  // An empty result means the text is not a virtual table, while "virtual" means it is one but no
  // plain module name could be read, as with a quoted or absent name. The keywords match in either
  // letter case, yet the module keeps its own spelling, so "FTS5" stays upper case.
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},
      {"CREATE TABLE t(a)", std::nullopt},
      {"CREATE VIRTUAL TABLE d USING fts5(body)", "fts5"},
      {"create virtual table d using   FTS5 (body)", "FTS5"},
      {"CREATE VIRTUAL TABLE r USING rtree_i32(id, a, b)", "rtree_i32"},
      {"CREATE VIRTUAL TABLE d USING (x)", "virtual"},
      {"CREATE VIRTUAL TABLE d USING \"fts5\"(x)", "virtual"},
      {"CREATE VIRTUAL TABLE dtable", "virtual"},
      {"CREATE VIRTUAL TABL", std::nullopt},  // shorter than 20 bytes
  };
  for (const auto& [sql, module] : cases) EXPECT_EQ(virtualModuleOf(sql), module) << sql.value_or("(null)j");
}

TEST(Schema, LoadsColumnsKeysUniquesObjectsAndRowid) {
  ScratchFolder folder;
  // The key clause names its columns in another order than the table declares them, and the view
  // is created last although it sorts before w, so declaration order cannot pass for the expected
  // order.
  makeDatabase(folder.path("s.db"), R"j(
    CREATE TABLE t(id INTEGER NOT NULL, name TEXT DEFAULT 'x', code UNIQUE, a, b, PRIMARY KEY (name, id));
    CREATE UNIQUE INDEX t_ab ON t(a, b);
    CREATE UNIQUE INDEX t_b ON t(b);
    CREATE INDEX t_a ON t(a);
    CREATE TRIGGER t_trg AFTER INSERT ON t BEGIN SELECT 1; END;
    CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID;
    INSERT INTO w VALUES('a', 1), ('b', 2);
    CREATE VIEW v AS SELECT k FROM w;)j");
  SqliteConnection connection;
  std::string error;
  connection = SqliteConnection::open(folder.path("s.db"), SQLITE_OPEN_READONLY, error, "");
  std::vector<SqliteTable> tables;
  ASSERT_TRUE(loadSchema(connection, tables, error)) << error;
  // The order is by name, t, v, w, and not by creation, t, w, v. The indexes used below depend on
  // it.
  ASSERT_EQ(tables.size(), 3u);
  const SqliteTable& t = tables[0];
  EXPECT_EQ(t.name, "t");
  // Key columns follow the PRIMARY KEY clause: name is the second column of the table but the
  // first of the key.
  EXPECT_EQ(t.primaryKey, (std::vector<std::string>{"name", "id"}));
  ASSERT_EQ(t.columns.size(), 5u);
  EXPECT_EQ(t.columns[0].type, "INTEGER");
  EXPECT_TRUE(t.columns[0].notNull);
  // A default is kept as SQL text, quotes included, so that the text 'x' stays distinct from an
  // expression. A column without a default holds no value rather than an empty string.
  EXPECT_EQ(t.columns[1].defaultValue, "'x'");
  EXPECT_FALSE(t.columns[0].defaultValue.has_value());
  // Only a unique index over a single column marks that column. Here id and name share the primary
  // key, a is unique only together with b, code has its own UNIQUE, and b is marked through t_b,
  // not through t_ab.
  std::vector<bool> unique;
  for (const SqliteColumn& column : t.columns) unique.push_back(column.unique);
  EXPECT_EQ(unique, (std::vector<bool>{false, false, true, false, true}));
  // The four are t_a, t_ab, t_b and t_trg; the indexes SQLite makes for the primary key and for
  // UNIQUE on code are the ones left out.
  ASSERT_EQ(t.objects.size(), 4u);  // automatic indexes have no SQL and are not listed
  EXPECT_EQ(t.objects[0].name, "t_a");
  EXPECT_EQ(t.objects[3].type, "trigger");
  EXPECT_TRUE(t.hasRowid);
  EXPECT_EQ(tables[1].name, "v");
  // A view stores no rows of its own and w is declared WITHOUT ROWID, so neither can be addressed
  // by rowid.
  EXPECT_FALSE(tables[1].hasRowid);
  EXPECT_EQ(tables[2].name, "w");
  EXPECT_FALSE(tables[2].hasRowid);
  EXPECT_EQ(tables[2].rowCount, 2);
}

TEST(Schema, KeyCollationsAndMissingModules) {
  ScratchFolder folder;
  // Table g is first created as an ordinary table because SQLite refuses to create a virtual table
  // whose module is not registered. With writable_schema on, its row in sqlite_master is then
  // rewritten, and rootpage becomes 0 since a virtual table has no b-tree of its own. makeDatabase
  // closes its connection afterwards, so the next one parses the changed text.
  makeDatabase(folder.path("s.db"), R"j(
    CREATE TABLE a(k TEXT COLLATE NOCASE PRIMARY KEY, v);
    CREATE TABLE b(k TEXT, j, PRIMARY KEY(j, k COLLATE RTRIM));
    CREATE TABLE c(id INTEGER PRIMARY KEY, v TEXT COLLATE NOCASE);
    CREATE TABLE d(k TEXT COLLATE NOCASE, PRIMARY KEY(k COLLATE BINARY)) WITHOUT ROWID;
    CREATE TABLE e(k TEXT COLLATE rtrim PRIMARY KEY) WITHOUT ROWID;
    CREATE VIRTUAL TABLE f USING fts4(body);
    CREATE TABLE g(x); PRAGMA writable_schema = ON;
    UPDATE sqlite_master SET sql = 'CREATE VIRTUAL TABLE g USING zt_absent(x)', rootpage = 0 WHERE name = 'g';)j");
  std::string error;
  SqliteConnection connection = SqliteConnection::open(folder.path("s.db"), SQLITE_OPEN_READONLY, error, "");
  std::vector<SqliteTable> tables;
  // Loading must succeed as a whole even though the module of g cannot be found; the table is
  // flagged instead.
  ASSERT_TRUE(loadSchema(connection, tables, error)) << error;
  // One collation per key column, in key order. The key clause wins over the column: d declares
  // NOCASE but its key says BINARY. Without a clause the column's collation counts, as in a, and b
  // gives Binary for j, then Rtrim for k. The NOCASE in c sits on v, outside the key, and the
  // lower-case rtrim of e is recognized too.
  const std::vector<std::pair<std::string, std::vector<Collation>>> keys = {
      {"a", {Collation::NoCase}},
      {"b", {Collation::Binary, Collation::Rtrim}},
      {"c", {Collation::Binary}},
      {"d", {Collation::Binary}},
      {"e", {Collation::Rtrim}},
  };
  for (const auto& [name, collations] : keys) {
    auto table = std::find_if(tables.begin(), tables.end(), [&](const SqliteTable& t) { return t.name == name; });
    // The iterator is dereferenced on the next line, so a table that was not found has to end the
    // test here.
    ASSERT_NE(table, tables.end()) << name;
    EXPECT_EQ(table->keyCollations, collations) << name;
  }
  // Both f and g are virtual, but fts4 is available to this connection, so only g may be listed. A
  // SQLite built without fts4 would already fail while the database is being made.
  std::vector<std::string> missing;
  for (const SqliteTable& table : tables)
    if (table.moduleMissing) missing.push_back(table.name);
  EXPECT_EQ(missing, std::vector<std::string>{"g"});
}

// One comparison: the SQL that builds each side, the table or view to look up there, and the
// expected answer. The two names are separate so that tables differing in letter case can be
// paired.
struct StructureCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  std::string leftName;
  std::string rightName;
  Json expectedColumns;  // null: not checked
  Json expectedObjects;  // null: not checked
  // Concerns the raw CREATE text of the table or view itself. A changed index leaves it false,
  // while mere spacing makes it true.
  bool sqlDiffers;
  // The overall verdict, independent of sqlDiffers: INTEGER against integer changes the text but
  // not the verdict, and an index on one side only does the reverse.
  bool differs;
};

TEST(Structure, CompareStructure) {
  // Columns are listed in left order, with right-only ones at the end. A moved column stays "same"
  // and gets orderDiffers: in (id, name, age) against (id, age, name) that marks name and age, not
  // id. Objects are sorted by name, but a differing table definition goes in front, so t precedes
  // a_i. For spacing and quoting alone, the expected object list is empty because no definition
  // item is added.
  const std::vector<StructureCase> cases = {
      {"identical", "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); CREATE INDEX iv ON t(v);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); CREATE INDEX iv ON t(v);", "t", "t",
       Json::parse(R"j([
         {"name":"id","status":"same","leftDef":{"name":"id","type":"INTEGER","notNull":false,"unique":false,"default":null},
                                      "rightDef":{"name":"id","type":"INTEGER","notNull":false,"unique":false,"default":null}},
         {"name":"v","status":"same","leftDef":{"name":"v","type":"TEXT","notNull":false,"unique":false,"default":null},
                                     "rightDef":{"name":"v","type":"TEXT","notNull":false,"unique":false,"default":null}}])j"),
       Json::parse(R"j([{"kind":"index","name":"iv","status":"same","left":"CREATE INDEX iv ON t(v)",
                        "right":"CREATE INDEX iv ON t(v)"}])j"),
       false, false},
      {"type letter case is no difference", "CREATE TABLE t(a INTEGER);", "CREATE TABLE t(a integer);", "t", "t",
       nullptr, nullptr, true, false},
      {"INT against INTEGER", "CREATE TABLE t(a INT);", "CREATE TABLE t(a INTEGER);", "t", "t",
       Json::parse(R"j([{"name":"a","status":"different","diff":["type"],
                        "leftDef":{"name":"a","type":"INT","notNull":false,"unique":false,"default":null},
                        "rightDef":{"name":"a","type":"INTEGER","notNull":false,"unique":false,"default":null}}])j"),
       Json::parse(R"j([{"kind":"definition","name":"t","status":"different","left":"CREATE TABLE t(a INT)",
                        "right":"CREATE TABLE t(a INTEGER)"}])j"),
       true, true},
      {"default and not null", "CREATE TABLE t(a NOT NULL DEFAULT 0);", "CREATE TABLE t(a);", "t", "t",
       Json::parse(R"j([{"name":"a","status":"different","diff":["notnull","default"],
                        "leftDef":{"name":"a","type":"","notNull":true,"unique":false,"default":"0"},
                        "rightDef":{"name":"a","type":"","notNull":false,"unique":false,"default":null}}])j"),
       nullptr, true, true},
      {"single-column unique index on one side", "CREATE TABLE t(a, b); CREATE UNIQUE INDEX u ON t(a);",
       "CREATE TABLE t(a, b); CREATE UNIQUE INDEX u ON t(a, b);", "t", "t",
       Json::parse(R"j([{"name":"a","status":"different","diff":["unique"],
                        "leftDef":{"name":"a","type":"","notNull":false,"unique":true,"default":null},
                        "rightDef":{"name":"a","type":"","notNull":false,"unique":false,"default":null}},
                       {"name":"b","status":"same",
                        "leftDef":{"name":"b","type":"","notNull":false,"unique":false,"default":null},
                        "rightDef":{"name":"b","type":"","notNull":false,"unique":false,"default":null}}])j"),
       Json::parse(R"j([{"kind":"index","name":"u","status":"different","left":"CREATE UNIQUE INDEX u ON t(a)",
                        "right":"CREATE UNIQUE INDEX u ON t(a, b)"}])j"),
       false, true},
      {"column order only", "CREATE TABLE t(id, name, age);", "CREATE TABLE t(id, age, name);", "t", "t",
       Json::parse(R"j([
         {"name":"id","status":"same","leftDef":{"name":"id","type":"","notNull":false,"unique":false,"default":null},
                                      "rightDef":{"name":"id","type":"","notNull":false,"unique":false,"default":null}},
         {"name":"name","status":"same","orderDiffers":true,
          "leftDef":{"name":"name","type":"","notNull":false,"unique":false,"default":null},
          "rightDef":{"name":"name","type":"","notNull":false,"unique":false,"default":null}},
         {"name":"age","status":"same","orderDiffers":true,
          "leftDef":{"name":"age","type":"","notNull":false,"unique":false,"default":null},
          "rightDef":{"name":"age","type":"","notNull":false,"unique":false,"default":null}}])j"),
       Json::parse(R"j([{"kind":"definition","name":"t","status":"different","left":"CREATE TABLE t(id, name, age)",
                        "right":"CREATE TABLE t(id, age, name)"}])j"),
       true, true},
      {"column on one side each", "CREATE TABLE t(a, gone);", "CREATE TABLE t(a, added REAL);", "t", "t",
       Json::parse(R"j([
         {"name":"a","status":"same","leftDef":{"name":"a","type":"","notNull":false,"unique":false,"default":null},
                                     "rightDef":{"name":"a","type":"","notNull":false,"unique":false,"default":null}},
         {"name":"gone","status":"leftOnly","leftDef":{"name":"gone","type":"","notNull":false,"unique":false,"default":null}},
         {"name":"added","status":"rightOnly","rightDef":{"name":"added","type":"REAL","notNull":false,"unique":false,"default":null}}])j"),
       nullptr, true, true},
      {"objects on one side, sorted by name", "CREATE TABLE t(a); CREATE INDEX zz ON t(a);",
       "CREATE TABLE t(a); CREATE TRIGGER aa AFTER DELETE ON t BEGIN SELECT 1; END;", "t", "t", nullptr,
       Json::parse(R"j([{"kind":"trigger","name":"aa","status":"rightOnly",
                        "right":"CREATE TRIGGER aa AFTER DELETE ON t BEGIN SELECT 1; END"},
                       {"kind":"index","name":"zz","status":"leftOnly","left":"CREATE INDEX zz ON t(a)"}])j"),
       false, true},
      {"primary key order", "CREATE TABLE t(a, b, PRIMARY KEY(a, b));", "CREATE TABLE t(a, b, PRIMARY KEY(b, a));", "t",
       "t", nullptr, nullptr, true, true},
      {"CHECK constraint only", "CREATE TABLE t(a CHECK (a > 0));", "CREATE TABLE t(a);", "t", "t", nullptr,
       Json::parse(R"j([{"kind":"definition","name":"t","status":"different","left":"CREATE TABLE t(a CHECK (a > 0))",
                        "right":"CREATE TABLE t(a)"}])j"),
       true, true},
      {"definition item first, before indexes",
       "CREATE TABLE t(a PRIMARY KEY, b) WITHOUT ROWID; CREATE INDEX a_i ON t(a);",
       "CREATE TABLE t(a PRIMARY KEY, b); CREATE INDEX a_i ON t(a);", "t", "t", nullptr,
       Json::parse(R"j([{"kind":"definition","name":"t","status":"different",
                        "left":"CREATE TABLE t(a PRIMARY KEY, b) WITHOUT ROWID","right":"CREATE TABLE t(a PRIMARY KEY, b)"},
                       {"kind":"index","name":"a_i","status":"same","left":"CREATE INDEX a_i ON t(a)",
                        "right":"CREATE INDEX a_i ON t(a)"}])j"),
       true, true},
      {"only spacing and quoting", "CREATE TABLE t(a TEXT, b REFERENCES p(id));",
       "CREATE TABLE \"t\" ( [a] TEXT ,\n b REFERENCES \"p\"(`id`) );", "t", "t", nullptr, Json::array(), true, false},
      {"views with other text", "CREATE VIEW v AS SELECT 1 AS x;", "CREATE VIEW v AS SELECT 2 AS x;", "v", "v",
       nullptr, nullptr, true, true},
      {"case-paired names", "CREATE TABLE Users(a);", "CREATE TABLE users(a);", "Users", "users", nullptr, nullptr,
       true, false},
  };
  for (const StructureCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A new folder for each case is required, because makeDatabase extends an existing file and a
    // second CREATE TABLE t in it would fail. The session is declared later and so is destroyed
    // before the folder is removed.
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), testCase.leftSql);
    makeDatabase(folder.path("r.db"), testCase.rightSql);
    SqliteSession session;
    ASSERT_EQ(openSqlite(session, folder.path("l.db"), folder.path("r.db"))["kind"], "ok");
    Json structure = compareStructure(session, testCase.leftName, testCase.rightName);
    ASSERT_TRUE(structure.is_object());
    EXPECT_EQ(structure["crossType"], false);
    // Only a null expectation skips the check. An empty array is not null, so it demands that the
    // list really is empty.
    if (!testCase.expectedColumns.is_null()) {
      EXPECT_EQ(structure["columns"], testCase.expectedColumns) << structure["columns"].dump();
    }
    if (!testCase.expectedObjects.is_null()) {
      EXPECT_EQ(structure["objects"], testCase.expectedObjects) << structure["objects"].dump();
    }
    EXPECT_EQ(structure["sqlDiffers"], testCase.sqlDiffers);
    EXPECT_EQ(structure["differs"], testCase.differs) << structure.dump();
    // The reported SQL is the stored text, not a normalized form, even when the comparison ignores
    // spacing or quoting.
    EXPECT_EQ(structure["sql"]["left"], session.findTable(Side::Left, testCase.leftName)->sql.value());
  }
}

// An unknown name on either side, or no open pair, gives null instead of a partial answer.
TEST(Structure, MissingNamesGiveNull) {
  ScratchFolder folder;
  makeDatabase(folder.path("l.db"), "CREATE TABLE t(a, PRIMARY KEY(a));");
  makeDatabase(folder.path("r.db"), "CREATE TABLE t(a);");
  SqliteSession session;
  // Has to run before openSqlite, as it covers the session in its initial state.
  EXPECT_TRUE(compareStructure(session, "t", "t").is_null());  // nothing open
  ASSERT_EQ(openSqlite(session, folder.path("l.db"), folder.path("r.db"))["kind"], "ok");
  // Names are matched exactly here: "T" does not find t, although SQLite itself ignores the case
  // of table names.
  EXPECT_TRUE(compareStructure(session, "t", "T").is_null());
  EXPECT_TRUE(compareStructure(session, "x", "t").is_null());
  // A table without a primary key reports an empty list, not null, so both sides keep the same
  // shape.
  EXPECT_EQ(compareStructure(session, "t", "t")["primaryKey"], Json::parse(R"j({"left":["a"],"right":[]})j"));
}

}  // namespace
}  // namespace zt::sqlite
