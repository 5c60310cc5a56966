// The script makes the target equal to the source: for fixture pairs and for pairs built
// at random from a seed, running the db.migrationSql text with the sqlite3 shell and,
// separately, db.applySync leave sqldiff with nothing to report, and a fresh db.open
// shows every item "same". Both directions run for every pair.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/migration_fixture.h"

namespace zt::sqlite {
namespace {

using testing::PairCase;
using testing::expectScriptEqualizes;

// Both sides of the "values that need care" pair share this schema. The value columns have no
// declared type, so SQLite applies no conversion and each literal keeps its storage class. `vals`
// pairs its rows by key; `loose` has no key.
const std::string kValuesTable =
    "CREATE TABLE vals(id INTEGER PRIMARY KEY, v);"
    "CREATE TABLE loose(a, b);";

// Hand-written pairs, each aimed at one difficulty. As both directions are run, a column, table or
// object on one side only is tested once as an addition and once as a removal. Each SQL text must
// end with a semicolon and be allowed inside a transaction, because expectScriptEqualizes puts it
// between BEGIN and COMMIT.
std::vector<PairCase> fixturePairs() {
  // Some data is chosen so that a wrong order shows. In the swap pair, rows 1 and 2 exchange their
  // UNIQUE emails, so updating them one after the other would collide. In the shared trigger pair,
  // log holds 1, 2, 3 on the left and nothing on the right, so a trigger firing during the sync
  // leaves extra rows. In the AUTOINCREMENT pair, the left counter of t is 4 while its highest id
  // is 2. The final `false` on the NULL key pairs turns off the sqldiff check; the content dump
  // still compares them.
  return {
      {"identical", "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a');"},
      {"added, dropped and retyped columns",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b INT, c); INSERT INTO t VALUES(1,'x',2,3),(2,'y',NULL,4);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER, d TEXT); INSERT INTO t VALUES(1,5,'q'),(7,6,'r');"},
      {"defaults and NOT NULL",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT NOT NULL DEFAULT 'x'); INSERT INTO t VALUES(1,'p');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT DEFAULT 'y'); INSERT INTO t VALUES(1,'p'),(2,NULL);"},
      {"single-column UNIQUE",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, email TEXT UNIQUE); INSERT INTO t VALUES(1,'a@x'),(2,'b@x');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, email TEXT); INSERT INTO t VALUES(1,'a@x'),(2,'a@x');"},
      {"primary key order",
       "CREATE TABLE t(a, b, c, PRIMARY KEY(a, b)); INSERT INTO t VALUES(1,2,3),(2,1,4);",
       "CREATE TABLE t(a, b, c, PRIMARY KEY(b, a)); INSERT INTO t VALUES(1,2,9);"},
      {"primary key added",
       "CREATE TABLE t(a TEXT PRIMARY KEY, b); INSERT INTO t VALUES('k','v');",
       "CREATE TABLE t(a TEXT, b); INSERT INTO t VALUES('k','w'),('j','v');"},
      {"case-only table names",
       "CREATE TABLE Users(id INTEGER PRIMARY KEY, n); INSERT INTO Users VALUES(1,'ann'),(2,'bob');",
       "CREATE TABLE users(id INTEGER PRIMARY KEY, n); INSERT INTO users VALUES(1,'ann'),(3,'cy');"},
      {"WITHOUT ROWID",
       "CREATE TABLE kv(k TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO kv VALUES('a',1),('b',2),('c',3);",
       "CREATE TABLE kv(k TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO kv VALUES('a',1),('b',5),('d',4);"},
      {"views, indexes and triggers",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); CREATE INDEX t_a ON t(a); CREATE INDEX t_ab ON t(a, b);"
       "CREATE TABLE log(n);"
       "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES(new.id); END;"
       "CREATE VIEW v AS SELECT a FROM t; CREATE VIEW only_here AS SELECT 1 AS one;"
       "INSERT INTO t VALUES(1,'x','y'),(2,'z','w');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a, b); CREATE INDEX t_a ON t(b); CREATE UNIQUE INDEX t_old ON t(a, b);"
       "CREATE TABLE log(n);"
       "CREATE TRIGGER t_upd AFTER UPDATE ON t BEGIN INSERT INTO log VALUES(-new.id); END;"
       "CREATE VIEW v AS SELECT b FROM t; CREATE VIEW gone AS SELECT 2 AS two;"
       "INSERT INTO t VALUES(1,'x','q'),(3,'x','y');"},
      {"shared triggers do not fire during the sync",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a); CREATE TABLE log(n);"
       "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES(new.id); END;"
       "CREATE TRIGGER t_upd AFTER UPDATE ON t BEGIN INSERT INTO log VALUES(-new.id); END;"
       "CREATE TRIGGER t_del AFTER DELETE ON t BEGIN INSERT INTO log VALUES(old.id * 100); END;"
       "INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, a); CREATE TABLE log(n);"
       "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES(new.id); END;"
       "CREATE TRIGGER t_upd AFTER UPDATE ON t BEGIN INSERT INTO log VALUES(-new.id); END;"
       "CREATE TRIGGER t_del AFTER DELETE ON t BEGIN INSERT INTO log VALUES(old.id * 100); END;"
       "INSERT INTO t VALUES(1,'a'),(2,'B'),(4,'d'); DELETE FROM log;"},
      {"FTS5 with shadow tables beside a real docs_archive",
       "CREATE VIRTUAL TABLE docs USING fts5(title, body);"
       "INSERT INTO docs VALUES('one','alpha beta'),('two','gamma');"
       "CREATE TABLE docs_archive(id INTEGER PRIMARY KEY, t); INSERT INTO docs_archive VALUES(1,'old'),(2,'older');"
       "CREATE VIRTUAL TABLE notes USING fts5(x); INSERT INTO notes VALUES('source only note');",
       "CREATE VIRTUAL TABLE docs USING fts5(title, body); INSERT INTO docs VALUES('three','delta');"
       "CREATE TABLE docs_archive(id INTEGER PRIMARY KEY, t); INSERT INTO docs_archive VALUES(1,'new');"
       "CREATE VIRTUAL TABLE stale USING fts5(y); INSERT INTO stale VALUES('target only');"},
      {"FTS5 with other columns",
       "CREATE VIRTUAL TABLE docs USING fts5(a, b); INSERT INTO docs VALUES('x','y');",
       "CREATE VIRTUAL TABLE docs USING fts5(a); INSERT INTO docs VALUES('z');"},
      {"R-Tree",
       "CREATE VIRTUAL TABLE rt USING rtree(id, x0, x1, y0, y1);"
       "INSERT INTO rt VALUES(1,0,1,0,1),(2,5,6,5,6);"
       "CREATE VIRTUAL TABLE fresh USING rtree(id, a, b); INSERT INTO fresh VALUES(7,1,2);",
       "CREATE VIRTUAL TABLE rt USING rtree(id, x0, x1, y0, y1); INSERT INTO rt VALUES(3,2,3,2,3);"},
      {"ordinary table replacing a virtual one",
       "CREATE TABLE docs(id INTEGER PRIMARY KEY, body); INSERT INTO docs VALUES(1,'plain');"
       "CREATE INDEX docs_body ON docs(body);",
       "CREATE VIRTUAL TABLE docs USING fts5(body); INSERT INTO docs VALUES('indexed');"},
      {"NULL keys",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES(NULL,'null key'),('a',1),('b',2);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES(NULL,'other'),('b',3),('c',4);", false},
      {"NULL key only on one side",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES(NULL,'null key'),('a',1);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES('a',1);", false},
      {"two rows with a NULL key",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES(NULL,'first'),(NULL,'second'),('a',1);",
       "CREATE TABLE t(k TEXT PRIMARY KEY, v); INSERT INTO t VALUES(NULL,'other'),(NULL,'second'),('b',2);", false},
      {"values that need care",
       kValuesTable +
           "INSERT INTO vals VALUES(1, X'00FF10'),(2, CAST(X'6100620063' AS TEXT)),(3, 0.1),(4, 1e-7),"
           "(5, 9e999),(6, -9e999),(7, 9223372036854775807),(8, -9223372036854775807 - 1),(9, ''),(10, X''),"
           "(11, 'O''Brien'),(12, 1.0000000000000002),(13, 'line\nbreak'),(14, 3.0);"
           "INSERT INTO loose VALUES(X'01', 0.30000000000000004),(CAST(X'00' AS TEXT), -0.0),(NULL, 1e308);",
       kValuesTable + "INSERT INTO vals VALUES(1, X'00FF'),(2, 'a'),(3, 0.1),(4, 1),(5, 1),(6, 2),(7, 1),(8, 2);"
                      "INSERT INTO loose VALUES(1, 2);"},
      {"INTEGER against REAL is no change",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 5),(2,'x');",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 5.0),(2,'y');"},
      {"foreign keys",
       "CREATE TABLE parent(id INTEGER PRIMARY KEY, n);"
       "CREATE TABLE child(id INTEGER PRIMARY KEY, pid REFERENCES parent(id) ON DELETE CASCADE, n);"
       "INSERT INTO parent VALUES(1,'a'),(2,'b'); INSERT INTO child VALUES(10,1,'x'),(11,2,'y');",
       "CREATE TABLE parent(id INTEGER PRIMARY KEY, n);"
       "CREATE TABLE child(id INTEGER PRIMARY KEY, pid REFERENCES parent(id) ON DELETE CASCADE, n);"
       "INSERT INTO parent VALUES(1,'a'),(3,'c'); INSERT INTO child VALUES(10,1,'x'),(12,3,'z');"},
      {"tables without a primary key",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,'x'),(2,'y'),(3,'z');",
       "CREATE TABLE t(a, b); INSERT INTO t VALUES(1,'x'),(2,'q');"},
      {"names that need quoting",
       "CREATE TABLE \"we\"\"ird\nname\"(\"col \"\"1\"\" \" INTEGER PRIMARY KEY, [select]);"
       "INSERT INTO \"we\"\"ird\nname\" VALUES(1,'a'),(2,'b');",
       "CREATE TABLE \"we\"\"ird\nname\"(\"col \"\"1\"\" \" INTEGER PRIMARY KEY, [select]);"
       "INSERT INTO \"we\"\"ird\nname\" VALUES(1,'c');"},
      {"renamed table keeps its index name",
       "CREATE TABLE fresh(id INTEGER PRIMARY KEY, v); CREATE INDEX by_v ON fresh(v); INSERT INTO fresh VALUES(1,'a');"
       "CREATE TRIGGER audit AFTER INSERT ON fresh BEGIN SELECT 1; END;",
       "CREATE TABLE stale(id INTEGER PRIMARY KEY, v); CREATE INDEX by_v ON stale(v); INSERT INTO stale VALUES(1,'a');"
       "CREATE TRIGGER audit AFTER INSERT ON stale BEGIN SELECT 1; END;"},
      {"AUTOINCREMENT counters",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES('a'),('b'),('c'),('d');"
       "DELETE FROM t WHERE id > 2; CREATE TABLE u(id INTEGER PRIMARY KEY AUTOINCREMENT, w);"
       "INSERT INTO u(w) VALUES(1);",
       "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO t(v) VALUES('a'),('x'),('y');"
       "CREATE TABLE u(id INTEGER PRIMARY KEY AUTOINCREMENT, w, extra); INSERT INTO u(w) VALUES(1),(2);"},
      {"INSTEAD OF triggers on views",
       "CREATE TABLE t(x); CREATE VIEW same_v AS SELECT x FROM t; CREATE VIEW new_v AS SELECT x AS y FROM t;"
       "CREATE TRIGGER same_tr INSTEAD OF INSERT ON same_v BEGIN INSERT INTO t VALUES(new.x); END;"
       "CREATE TRIGGER new_tr INSTEAD OF DELETE ON new_v BEGIN DELETE FROM t WHERE x = old.y; END;"
       "CREATE VIEW fresh_v AS SELECT 1 AS one;"
       "CREATE TRIGGER fresh_tr INSTEAD OF INSERT ON fresh_v BEGIN SELECT 1; END;",
       "CREATE TABLE t(x); CREATE VIEW same_v AS SELECT x FROM t; CREATE VIEW new_v AS SELECT x AS z FROM t;"
       "CREATE TRIGGER old_tr INSTEAD OF UPDATE ON same_v BEGIN SELECT 1; END;"
       "CREATE TRIGGER new_tr INSTEAD OF DELETE ON new_v BEGIN DELETE FROM t WHERE x = old.z; END;"},
      {"a table against a view of the same name",
       "CREATE TABLE thing(id INTEGER PRIMARY KEY, v); INSERT INTO thing VALUES(1,'a'); CREATE VIEW other AS SELECT 1;",
       "CREATE VIEW thing AS SELECT 1 AS id, 'a' AS v; CREATE TABLE other(x); INSERT INTO other VALUES(5);"},
      {"unique values swapped and handed on",
       "CREATE TABLE u(id INTEGER PRIMARY KEY, email TEXT UNIQUE, a, b, UNIQUE(a, b));"
       "INSERT INTO u VALUES(1,'b@x',1,2),(2,'a@x',2,1),(3,'c@x',3,3),(5,'d@x',4,4);",
       "CREATE TABLE u(id INTEGER PRIMARY KEY, email TEXT UNIQUE, a, b, UNIQUE(a, b));"
       "INSERT INTO u VALUES(1,'a@x',2,1),(2,'b@x',1,2),(4,'c@x',3,3),(5,'e@x',4,5);"},
      {"generated columns are computed, never copied",
       "CREATE TABLE g(id INTEGER PRIMARY KEY, a, b AS (a * 2) STORED, c AS (a + 1));"
       "INSERT INTO g(id, a) VALUES(1, 10),(2, 20); CREATE TABLE h(id INTEGER PRIMARY KEY, a, d AS (-a));"
       "INSERT INTO h(id, a) VALUES(1, 5);"
       "CREATE TABLE k(id INTEGER PRIMARY KEY, a, b AS (a * 2)); INSERT INTO k(id, a) VALUES(1, 1);",
       "CREATE TABLE g(id INTEGER PRIMARY KEY, a, b AS (a * 2) STORED, c AS (a + 1));"
       "INSERT INTO g(id, a) VALUES(1, 11),(3, 30); CREATE TABLE h(id INTEGER PRIMARY KEY, a);"
       "CREATE TABLE k(id INTEGER PRIMARY KEY, a, b AS (a * 3)); INSERT INTO k(id, a) VALUES(1, 1);"},
      {"tables and views on one side only",
       "CREATE TABLE a(x); INSERT INTO a VALUES(1); CREATE VIEW va AS SELECT x FROM a;",
       "CREATE TABLE b(y); INSERT INTO b VALUES(2); CREATE VIEW vb AS SELECT y FROM b;"},
  };
}

// Hundreds of small syncs each wait for the disk at every commit; a memory file system,
// where there is one, keeps the property tests fast on a busy machine.
std::optional<testing::TemporaryFolderOverride> memoryTemporaryFolder() {
  // The error code overload keeps is_directory from throwing; a failure there counts as no folder,
  // and the usual temporary folder stays in use.
  std::error_code error;
  if (::access("/dev/shm", W_OK) != 0 || !std::filesystem::is_directory("/dev/shm", error)) return std::nullopt;
  // The override can be neither copied nor moved, so it is built inside the optional. The caller
  // must keep the result in a named variable: its destructor puts the old folder back, and a
  // discarded result would do so at once.
  return std::make_optional<testing::TemporaryFolderOverride>("/dev/shm");
}

TEST(MigrationProperty, FixturePairsBecomeEqual) {
  // It has to outlive the loop, since each pair makes its scratch files while the override is in
  // force.
  auto temporary = memoryTemporaryFolder();
  for (const PairCase& pair : fixturePairs()) {
    // Each call builds its own databases, so the second direction does not start from files the
    // first has changed. A failed ASSERT in the helper leaves only the helper, and the remaining
    // pairs still run.
    expectScriptEqualizes(pair, "leftToRight");
    expectScriptEqualizes(pair, "rightToLeft");
  }
}

// Small random pairs: a few tables whose schemas, keys, objects and rows drift apart;
// keys with collations whose values change only in case or trailing spaces; definitions
// that change without a column change (WITHOUT ROWID, column order, CHECK, COLLATE); a
// parent table renamed under its foreign key; full-text tables of both versions; and a
// virtual table whose module this build lacks.
class PairGenerator {
 public:
  // The seed fixes the whole sequence of draws, so within one build a seed gives the same pair
  // again. Adding, removing or moving a draw in this class changes what the existing seeds
  // produce.
  explicit PairGenerator(unsigned seed) : random(seed) {}

  // The parts are independent: each appends whole statements to the two SQL texts and uses table
  // names of its own (t0 to t2, p, ch, parent, f, m, m_data), so they can be combined without a
  // clash. The caller replaces the name with the seed.
  PairCase generate() {
    PairCase pair;
    pair.name = "random";
    int tableCount = pick(1, 3);
    for (int table = 0; table < tableCount; ++table) addTable(pair, "t" + std::to_string(table));
    if (chance(0.15)) addRenamedParent(pair);
    if (chance(0.3)) addFts(pair);
    // This part comes last, so no CREATE statement follows its direct edit of sqlite_master.
    if (chance(0.1)) addMissingModule(pair);
    return pair;
  }

 private:
  // Both ends are included, and low must not be above high. The distribution is made anew for each
  // call, so the engine carries the only state.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  bool chance(double probability) { return std::bernoulli_distribution(probability)(random); }
  // The list must not be empty, because pick(0, -1) is not a valid range. The result refers into
  // the list, so the list has to outlive it; the callers pass static ones.
  template <typename Item>
  const Item& oneOf(const std::vector<Item>& items) {
    return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
  }

  // Returns SQL source text, not a value, so strings carry their quotes. The list mixes NULL, both
  // 64-bit integer limits, infinities (9e999 overflows a double), a double just above 1, an empty
  // text and an empty blob, and a text with a zero byte inside. A blob literal added here must
  // begin with a capital X and a quote, which is how rowsFor recognises one.
  std::string value() {
    static const std::vector<std::string> values = {
        "NULL", "0", "1", "-7", "9223372036854775807", "-9223372036854775807 - 1", "0.1", "2.5", "1e-7",
        "9e999", "-9e999", "1.0000000000000002", "''", "'a'", "'O''Brien'", "'zz'", "CAST(X'610062' AS TEXT)",
        "X'00FF'", "X''", "'line\nbreak'"};
    return oneOf(values);
  }

  // createText joins name and type directly, so a type has to bring its own leading space: "c0"
  // and " TEXT" become "c0 TEXT".
  struct Column {
    std::string name;
    std::string type;  // "" or " INTEGER" and so on
    bool nocase = false;
    bool withDefault = false;
  };

  // Two rules hold for the schemas made here. There is at least one column and one of them is c0,
  // which the CHECK and the left index and view name. And withoutRowid is set only with a key,
  // because SQLite refuses WITHOUT ROWID on a table without a PRIMARY KEY.
  struct Schema {
    std::string keyKind;  // "int", "text", "nocase", "rtrim", "composite", "none"
    bool withoutRowid = false;
    bool checkNoBlob = false;  // CHECK(typeof(c0) <> 'blob')
    std::vector<Column> columns;
  };

  // These are the kinds whose key is written as text, and so the ones for which a row's spelling
  // has an effect.
  static bool textKey(const std::string& kind) { return kind == "text" || kind == "nocase" || kind == "rtrim"; }

  // Builds the statement in the order SQLite requires: columns, then table constraints, then
  // options. For t0 with a "nocase" key and one TEXT column with a default it gives: CREATE TABLE
  // t0(id TEXT COLLATE NOCASE PRIMARY KEY, c0 TEXT DEFAULT 'd');
  std::string createText(const std::string& name, const Schema& schema) {
    std::string sql = "CREATE TABLE " + name + "(";
    if (schema.keyKind == "int") sql += "id INTEGER PRIMARY KEY";
    if (schema.keyKind == "text") sql += "id TEXT PRIMARY KEY";
    if (schema.keyKind == "nocase") sql += "id TEXT COLLATE NOCASE PRIMARY KEY";
    if (schema.keyKind == "rtrim") sql += "id TEXT COLLATE RTRIM PRIMARY KEY";
    if (schema.keyKind == "composite") sql += "id INTEGER, id2 TEXT";
    // Even a table without a key has a column named id, so the index and view that addTable makes
    // on the right side fit every kind.
    if (schema.keyKind == "none") sql += "id INTEGER";
    for (const Column& column : schema.columns) {
      sql += ", " + column.name + column.type;
      if (column.nocase) sql += " COLLATE NOCASE";
      if (column.withDefault) sql += " DEFAULT 'd'";
    }
    // A key over two columns can only be a table constraint, and it has to follow the last column
    // definition.
    if (schema.keyKind == "composite") sql += ", PRIMARY KEY(id, id2)";
    if (schema.checkNoBlob) sql += ", CHECK(typeof(c0) <> 'blob')";
    sql += ")";
    if (schema.withoutRowid) sql += " WITHOUT ROWID";
    return sql + ";";
  }

  // Key cells of row `ordinal`; tables without a key hold the ordinal in their first
  // column, so no mix-up of rows can look like a mere reordering. `spelling` 1 writes a
  // text key in upper case, 2 with trailing spaces: the same row under NOCASE or RTRIM.
  std::string keyCells(const Schema& schema, int ordinal, int spelling) {
    if (textKey(schema.keyKind)) {
      // Ordinal 3 gives 'k3', 'K3' or 'k3' with two trailing spaces. Where the collation does not
      // ignore the difference, as with the plain "text" kind, the respelled key is another key,
      // and the pair then holds one row removed and one added.
      std::string key = (spelling == 1 ? "K" : "k") + std::to_string(ordinal) + (spelling == 2 ? "  " : "");
      return "'" + key + "'";
    }
    // The first key column repeats: ordinals 1 and 4 both give 1, with 'c1' and 'c4' beside it.
    // Pairing rows by id alone would therefore mix them up.
    if (schema.keyKind == "composite") return std::to_string(ordinal % 3) + ", 'c" + std::to_string(ordinal) + "'";
    return std::to_string(ordinal);
  }

  // The names must match keyCells in number and order, since rowsFor puts the two lists into one
  // INSERT.
  std::string keyNames(const Schema& schema) { return schema.keyKind == "composite" ? "id, id2" : "id"; }

  // The ordinal is a row's identity on both sides, and the cells are held by column name. A right
  // row can thus start as a copy of the left one even when its schema has reordered or dropped
  // columns: rowsFor looks up only the columns its schema has.
  struct Row {
    int ordinal = 0;
    int spelling = 0;
    std::map<std::string, std::string> cells;  // by column name
  };

  // Writes one INSERT per row with every column named, so the statement does not depend on column
  // order and a declared DEFAULT is not used, even for a NULL cell.
  std::string rowsFor(const std::string& name, const Schema& schema, const std::vector<Row>& rows) {
    std::string sql;
    for (const Row& row : rows) {
      std::string names = keyNames(schema);
      std::string values = keyCells(schema, row.ordinal, row.spelling);
      for (const Column& column : schema.columns) {
        // Working on a copy leaves the row unchanged. When only one side has the CHECK, a blob in
        // c0 becomes 'b' there and stays a blob on the other side, which is one more difference
        // for the sync to carry.
        std::string cell = row.cells.count(column.name) ? row.cells.at(column.name) : "NULL";
        // The side that declares the CHECK holds no blob in c0.
        if (schema.checkNoBlob && column.name == "c0" && cell.rfind("X'", 0) == 0) cell = "'b'";
        names += ", " + column.name;
        values += ", " + cell;
      }
      sql += "INSERT INTO " + name + "(" + names + ") VALUES(" + values + ");";
    }
    return sql;
  }

  // Makes one change to the right schema, which starts as a copy of the left. Some draws change
  // nothing, such as the same key kind again or reversing a single column, and the pair then
  // differs at most in names, rows and objects.
  void drift(Schema& right) {
    static const std::vector<std::string> kinds = {"int", "text", "nocase", "rtrim", "composite", "none"};
    static const std::vector<std::string> types = {"", " INTEGER", " TEXT", " REAL", " BLOB", " NUMERIC"};
    switch (pick(0, 7)) {
      case 0: right.columns.push_back(Column{"extra", oneOf(types)}); break;
      // The last remaining column is kept, because other cases use columns[0] and createText may
      // name c0.
      case 1: if (right.columns.size() > 1) right.columns.pop_back(); break;
      case 2: right.columns[0].withDefault = !right.columns[0].withDefault; break;
      // A new kind also changes how the keys are written: row 3 is 3 under "int" but 'k3' under
      // "text".
      case 3: right.keyKind = oneOf(kinds); break;
      case 4: right.withoutRowid = !right.withoutRowid; break;
      case 5: std::reverse(right.columns.begin(), right.columns.end()); break;
      case 6: right.checkNoBlob = !right.checkNoBlob; break;
      default: right.columns[0].nocase = !right.columns[0].nocase; break;
    }
    // This stands after the switch because two cases can break the rule: case 3 may take the key
    // away from a WITHOUT ROWID table, and case 4 may set the flag on a table that has no key.
    if (right.keyKind == "none") right.withoutRowid = false;
  }

  // Draws a left schema, derives the right one from it, then derives the right rows from the left
  // rows, so that the two sides stay related and the sync meets updates as well as inserts and
  // deletes. Indexes, views and a trigger follow.
  void addTable(PairCase& pair, const std::string& name) {
    static const std::vector<std::string> kinds = {"int", "text", "nocase", "rtrim", "composite", "none"};
    static const std::vector<std::string> types = {"", " INTEGER", " TEXT", " REAL", " BLOB", " NUMERIC"};
    Schema left;
    left.keyKind = oneOf(kinds);
    left.withoutRowid = left.keyKind != "none" && chance(0.2);
    int columnCount = pick(1, 3);
    for (int column = 0; column < columnCount; ++column)
      left.columns.push_back(Column{"c" + std::to_string(column), oneOf(types)});
    Schema right = left;
    if (chance(0.4)) drift(right);
    // Turns t0 into T0. SQLite compares table names without regard to case, so this is still the
    // same table to pair, spelled differently.
    std::string rightName = chance(0.1) ? std::string(1, static_cast<char>(std::toupper(name[0]))) + name.substr(1)
                                        : name;
    // Such a table is created empty and with the left schema, whichever side it lands on. The
    // right schema and name drawn above are then not used, and no index, view or trigger is added.
    if (chance(0.1)) {
      // Only on one side.
      (chance(0.5) ? pair.leftSql : pair.rightSql) += createText(name, left);
      return;
    }
    std::vector<Row> leftRows;
    // The count is drawn once, in the loop's first part, and may be 0, which leaves the left table
    // empty. Ordinals run from 1 to at most 6.
    for (int ordinal = 1, count = pick(0, 6); ordinal <= count; ++ordinal) {
      Row row{ordinal, 0, {}};
      for (const Column& column : left.columns) row.cells[column.name] = value();
      leftRows.push_back(row);
    }
    std::vector<Row> rightRows;
    // Each right row starts from its left row: about 15 in 100 are dropped, 20 in 100 get another
    // key spelling, and each cell has a 15 in 100 chance of a new draw, which may give the old
    // value again.
    for (const Row& leftRow : leftRows) {
      if (chance(0.15)) continue;  // deleted on the right
      Row row = leftRow;
      // keyCells ignores the spelling for keys that are not text, so there it changes nothing.
      if (chance(0.2)) row.spelling = pick(1, 2);
      // A column that only the right schema has, such as extra, has no cell to copy and needs a
      // value of its own.
      for (const Column& column : right.columns)
        if (!row.cells.count(column.name) || chance(0.15)) row.cells[column.name] = value();
      rightRows.push_back(row);
    }
    // With a draw of 2 the ordinals are 102 and 101. Left ordinals end at 6, so these rows exist
    // on the right alone and do not collide with a copied key.
    for (int extra = pick(0, 2); extra > 0; --extra) {
      Row row{100 + extra, 0, {}};
      for (const Column& column : right.columns) row.cells[column.name] = value();
      rightRows.push_back(row);
    }
    // The table and its rows come before the index, view and trigger, so the trigger does not
    // exist yet while the rows are inserted.
    pair.leftSql += createText(name, left) + rowsFor(name, left, leftRows);
    pair.rightSql += createText(rightName, right) + rowsFor(rightName, right, rightRows);
    // Both sides use the same index name over different columns, c0 here and id on the right. When
    // both are drawn, the sync meets a changed definition; when one is, an added or dropped index.
    // The views below work the same way.
    if (chance(0.4)) pair.leftSql += "CREATE INDEX " + name + "_i ON " + name + "(c0);";
    if (chance(0.4)) pair.rightSql += "CREATE INDEX " + name + "_i ON " + rightName + "(id);";
    if (chance(0.3)) pair.leftSql += "CREATE VIEW " + name + "_v AS SELECT c0 FROM " + name + ";";
    if (chance(0.3)) pair.rightSql += "CREATE VIEW " + name + "_v AS SELECT id FROM " + rightName + ";";
    if (chance(0.3)) {
      std::string trigger = "CREATE TRIGGER " + name + "_tr AFTER UPDATE ON " + name + " BEGIN SELECT 1; END;";
      pair.leftSql += trigger;
      // The trigger text names the table in its left spelling, so the right side gets it only when
      // the spelling is the same there. The two sides then share one identical text.
      if (chance(0.5) && rightName == name) pair.rightSql += trigger;
    }
  }

  // A parent and a child that references it; one side has since renamed the parent,
  // which rewrote the child's REFERENCES clause. Every reference holds on both sides.
  void addRenamedParent(PairCase& pair) {
    // The pointers let one loop write both sides with the same statements, so that the rename is
    // the only difference in schema.
    std::string* sides[] = {&pair.leftSql, &pair.rightSql};
    int renamedSide = pick(0, 1);
    for (int side = 0; side < 2; ++side) {
      std::string& sql = *sides[side];
      // The parent has rows 1 to 3 on both sides, which covers each pid that the loop below can
      // draw; the other choice is NULL, which references nothing.
      sql += "CREATE TABLE p(id INTEGER PRIMARY KEY, n); INSERT INTO p VALUES(1,'one'),(2,'two'),(3,'three');"
             "CREATE TABLE ch(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p(id), note);";
      // The number of children, their pid and their note are drawn separately for each side, so
      // the child rows differ as well as the parent's name.
      for (int row = 1, count = pick(0, 4); row <= count; ++row)
        sql += "INSERT INTO ch VALUES(" + std::to_string(row) + ", " + (chance(0.2) ? "NULL" : std::to_string(pick(1, 3))) +
               ", " + value() + ");";
      // The rename has to follow the creation of ch, because SQLite can rewrite only a REFERENCES
      // clause that already exists.
      if (side == renamedSide) sql += "ALTER TABLE p RENAME TO parent;";
    }
  }

  // The table is named f wherever it appears, and both sides use the same module, so what can
  // differ is its presence, its columns and its rows.
  void addFts(PairCase& pair) {
    std::string module = chance(0.5) ? "fts4" : "fts5";
    int placement = pick(0, 2);  // 0 both sides, 1 left only, 2 right only
    // Other columns are drawn only when both sides have the table; a table on one side has just
    // body.
    bool sameColumns = placement != 0 || chance(0.5);
    if (placement != 2) {
      pair.leftSql += "CREATE VIRTUAL TABLE f USING " + module + "(body);";
      // Rowids count down to 1 and are written out, so they are known: the left side uses 1 to 3
      // at most and the right side 2 and 4. Rowid 2 can thus be on both sides with different
      // words, while 4 is only on the right.
      for (int row = pick(0, 3); row > 0; --row)
        pair.leftSql += "INSERT INTO f(rowid, body) VALUES(" + std::to_string(row) + ", 'word" +
                        std::to_string(pick(0, 9)) + "');";
    }
    if (placement != 1) {
      pair.rightSql += "CREATE VIRTUAL TABLE f USING " + module + (sameColumns ? "(body);" : "(x, y);");
      // With the columns (x, y) only x is filled, so y stays NULL.
      for (int row = pick(0, 2); row > 0; --row)
        pair.rightSql += std::string("INSERT INTO f(rowid, ") + (sameColumns ? "body" : "x") + ") VALUES(" +
                         std::to_string(row * 2) + ", 'word" + std::to_string(pick(0, 9)) + "');";
    }
  }

  // The same virtual table over a module this build lacks on both sides, with its
  // storage table: the migration must leave both alone and sync everything else.
  void addMissingModule(PairCase& pair) {
    // SQLite refuses CREATE VIRTUAL TABLE for a module it does not know, so m is made as an
    // ordinary table and its catalog row is rewritten. writable_schema permits that UPDATE, and
    // rootpage 0 is what a virtual table has, as it owns no pages itself. itemsNotSame leaves out
    // items with the reason moduleMissing, so m does not count as a difference, while m_data is
    // still compared row by row.
    std::string sql = "CREATE TABLE m(x); CREATE TABLE m_data(id INTEGER PRIMARY KEY, block);"
                      "INSERT INTO m_data VALUES(1, X'0102'),(2, 'two');"
                      "PRAGMA writable_schema = ON;"
                      "UPDATE sqlite_master SET sql = 'CREATE VIRTUAL TABLE m USING zt_absent(x)', rootpage = 0"
                      " WHERE name = 'm';"
                      "PRAGMA writable_schema = OFF;";
    pair.leftSql += sql;
    pair.rightSql += sql;
  }

  // The draws of the class all go through this engine, so their order is part of what a seed
  // means.
  std::mt19937 random;
};

unsigned seedCount() {
  // The variable sets how many seeds run, counted from 1, not which one. To reach seed 57 it must
  // be at least 57. Text that does not start with a number reads as 0, and then no pair is run.
  const char* configured = std::getenv("ZT_MIGRATION_SEEDS");
  return configured ? static_cast<unsigned>(std::strtoul(configured, nullptr, 10)) : 200u;
}

TEST(MigrationProperty, RandomPairsBecomeEqual) {
  auto temporary = memoryTemporaryFolder();
  for (unsigned seed = 1; seed <= seedCount(); ++seed) {
    // A new generator for each seed makes a pair depend on its seed alone and not on the seeds
    // before it.
    PairCase pair = PairGenerator(seed).generate();
    pair.name = "seed " + std::to_string(seed);
    // Odd seeds run left to right and even seeds right to left, one direction each, so the default
    // 200 seeds give 100 runs each way. The seed in the name appears in the trace of a failure.
    expectScriptEqualizes(pair, seed % 2 ? "leftToRight" : "rightToLeft");
    // An ASSERT in the helper only returns from the helper, so the loop has to ask for failures
    // itself. It stops at the first failing seed and prints both SQL texts, which are enough to
    // build that pair again without the generator.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "left:\n" << pair.leftSql << "\nright:\n" << pair.rightSql;
      break;
    }
  }
}

}  // namespace
}  // namespace zt::sqlite
