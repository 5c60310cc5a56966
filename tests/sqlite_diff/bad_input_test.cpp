// Hostile and broken inputs: every command gets an answer, nothing crashes, and the
// compared files keep their bytes and modification times.
#include <gtest/gtest.h>

#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::FileSnapshot;
using testing::ScratchFolder;
using testing::makeDatabase;

// Two storage layouts in one schema: t is keyed by an INTEGER PRIMARY KEY, which is its rowid, and
// w has no rowid and is keyed by text. Rows of both kinds therefore have to be found again when
// pages are read. The closing semicolon lets a case append further statements.
const std::string kOrdinary =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b');"
    "CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES('a',1);";

// How one side's file is made.
struct SideFixture {
  std::string sql;   // the schema and rows (all kinds but "bytes")
  std::string kind;  // "sql", "bytes", "truncated" (half the file), "wal"
  std::string bytes;  // the whole file for "bytes"
};

struct BadInputCase {
  std::string name;
  SideFixture left;
  SideFixture right;
  // Expected "kind" of the engine's answer to open. Only "ok" cases go on to the structure,
  // compare and page steps.
  std::string openKind;  // "ok" or "error"
};

// The file kind decides the path taken: raw bytes bypass SQLite, the other kinds start from a
// database built from `sql`. A kind that matches none of the three named branches is built as
// plain SQL.
void makeSide(const std::string& path, const SideFixture& fixture) {
  if (fixture.kind == "bytes") {
    testing::writeBytes(path, fixture.bytes);
  } else if (fixture.kind == "truncated") {
    // The database is built whole, read back and cut in half, so the start of the file with its
    // SQLite header survives while later pages are gone.
    makeDatabase(path, fixture.sql);
    std::string bytes = testing::readBytes(path);
    testing::writeBytes(path, bytes.substr(0, bytes.size() / 2));
  } else if (fixture.kind == "wal") {
    makeDatabase(path, "PRAGMA journal_mode = WAL;" + fixture.sql);
  } else {
    makeDatabase(path, fixture.sql);
  }
}

TEST(BadInput, EveryCommandAnswersAndNothingIsWritten) {
  // 5000 rows of 64 random bytes make at least 320,000 bytes of content, so cutting the file in
  // half loses many pages. The random values differ between two builds, which does not matter
  // because the case using them ends at open.
  const std::string manyRows =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO t SELECT i, randomblob(64) FROM n;";
  // Some expectations rest on SQLite's own rules. A file of zero bytes is a valid empty database,
  // so it opens "ok". A rowid table accepts several NULLs in a TEXT PRIMARY KEY, so such a key
  // does not identify one row. Dropping a table leaves a view over it in the schema, and the view
  // fails only when it is used. The length 16 in the header case keeps the NUL that ends SQLite's
  // magic text.
  const std::vector<BadInputCase> cases = {
      {"ordinary pair", {kOrdinary, "sql", ""}, {kOrdinary + "UPDATE t SET v = 'z';", "sql", ""}, "ok"},
      {"not a database", {kOrdinary, "sql", ""}, {"", "bytes", "just some text, not SQLite\n"}, "error"},
      {"SQLite header then garbage", {kOrdinary, "sql", ""},
       {"", "bytes", std::string("SQLite format 3\0", 16) + std::string(2000, '\x7f')}, "error"},
      {"empty file", {"", "bytes", ""}, {kOrdinary, "sql", ""}, "ok"},
      {"truncated", {manyRows, "truncated", ""}, {manyRows, "sql", ""}, "error"},
      {"WAL mode", {kOrdinary, "wal", ""}, {kOrdinary, "wal", ""}, "ok"},
      {"view over a missing table",
       {"CREATE TABLE b(x); CREATE VIEW v AS SELECT x FROM b; DROP TABLE b; " + kOrdinary, "sql", ""},
       {"CREATE TABLE b(x); CREATE VIEW v AS SELECT x FROM b;" + kOrdinary, "sql", ""}, "ok"},
      {"quotes, spaces, keywords, Unicode",
       {R"(CREATE TABLE "order"("select" INTEGER PRIMARY KEY, "from" TEXT, "a""b c" BLOB);
           INSERT INTO "order" VALUES(1, 'x', x'00'), (2, NULL, NULL);
           CREATE TABLE "名前 表"("ключ" PRIMARY KEY, "v'); DROP TABLE t; --") WITHOUT ROWID;
           INSERT INTO "名前 表" VALUES('ä', 1);
           CREATE INDEX "idx ""q""" ON "order"("from");)", "sql", ""},
       {R"(CREATE TABLE "order"("select" INTEGER PRIMARY KEY, "from" TEXT, "a""b c" BLOB);
           INSERT INTO "order" VALUES(1, 'y', x'00');
           CREATE TABLE "名前 表"("ключ" PRIMARY KEY, "v'); DROP TABLE t; --") WITHOUT ROWID;
           INSERT INTO "名前 表" VALUES('ä', 2), ('ö', 3);)", "sql", ""}, "ok"},
      {"NULL keys in a rowid table",
       {"CREATE TABLE n(k TEXT PRIMARY KEY, v); INSERT INTO n VALUES(NULL, 1), (NULL, 2), ('a', 3);", "sql", ""},
       {"CREATE TABLE n(k TEXT PRIMARY KEY, v); INSERT INTO n VALUES(NULL, 1), ('a', 4);", "sql", ""}, "ok"},
  };
  for (const BadInputCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScratchFolder folder;
    const std::string left = folder.path("left.db");
    const std::string right = folder.path("right.db");
    makeSide(left, testCase.left);
    makeSide(right, testCase.right);
    // Taken after both files are finished and before the engine exists, so a later difference
    // cannot come from building the fixtures.
    const FileSnapshot leftBefore = FileSnapshot::of(left);
    const FileSnapshot rightBefore = FileSnapshot::of(right);
    // The baseline is never refreshed, so a change made by one step is reported again by the steps
    // after it; the first message names the step that caused it. EXPECT lets the remaining steps
    // run.
    auto unchanged = [&](const std::string& step) {
      EXPECT_TRUE(FileSnapshot::of(left) == leftBefore) << "left changed by " << step;
      EXPECT_TRUE(FileSnapshot::of(right) == rightBefore) << "right changed by " << step;
    };

    SqliteEngine engine;
    Json opened = engine.open(left, right);
    unchanged("db.open");
    ASSERT_EQ(opened["kind"], testCase.openKind) << opened.dump();
    // A refused open has nothing to compare, and the files were already checked above.
    if (testCase.openKind != "ok") continue;
    for (const Json& item : opened["items"]) {
      // Structure and comparison need a name on each side, so items present on one side only are
      // passed over.
      if (!item["left"].is_string() || !item["right"].is_string()) continue;
      const std::string leftName = item["left"];
      const std::string rightName = item["right"];
      Json structure = engine.structure(leftName, rightName);
      EXPECT_TRUE(structure.is_object());
      unchanged("db.structure " + leftName);
      Json summary = engine.compareTable(leftName, rightName, {});
      unchanged("table.compare " + leftName);
      // Comes after the comparison on purpose: an unavailable item must also get through
      // compareTable without changing a file, but its answer may be an error, so no pages are
      // asked for.
      if (item["status"] == "unavailable") continue;  // a failure or a summary, both are answers
      ASSERT_FALSE(summary.contains("error")) << leftName << ": " << summary.dump();
      // Pages read from the comparison just made, so compareTable has to succeed before this loop.
      for (const char* filter : {"all", "diff", "same"}) {
        Json page = engine.page(0, 50, filter);
        ASSERT_FALSE(page.contains("error")) << page.dump();
        for (const Json& row : page["rows"]) {
          // A "leftOnly" row gives hasLeft true and hasRight false; a status that is neither
          // one-sided value expects arrays on both sides.
          const bool hasLeft = row["status"] != "rightOnly";
          const bool hasRight = row["status"] != "leftOnly";
          // Tables are re-read by rowid or key, so every present side shows its values.
          EXPECT_EQ(row["left"].is_array(), hasLeft) << leftName << " " << row.dump();
          EXPECT_EQ(row["right"].is_array(), hasRight) << leftName << " " << row.dump();
        }
      }
      unchanged("table.page " + leftName);
    }
    // Closing is a step of its own because the last connection leaving a WAL database can
    // checkpoint it, which writes to the main file.
    engine.close();
    unchanged("close");
  }
}

}  // namespace
}  // namespace zt::sqlite
