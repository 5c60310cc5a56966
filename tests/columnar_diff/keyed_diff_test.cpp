/*
 * Writes pairs of tables to files, compares them by key columns and checks the counts, the paged
 * rows and the key that is proposed when none is given. A test first opens both files as one
 * session, then calls compareTables, which leaves its pairing in the session, and only then reads
 * rows with pageRows. The expected counts follow from the SELECT statements, so changing a range
 * or a modulus there changes the numbers below. The last test goes through ColumnarEngine instead
 * of a session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columnar_diff/columnar_engine.h"
#include "columnar_diff/columnar_table_diff.h"
#include "columnar_fixture.h"

namespace zt::columnar {
namespace {

using testing::FixtureWriter;
using testing::TempFolder;

Json counts(int same, int changed, int leftOnly, int rightOnly) {
  return Json{{"same", same}, {"changed", changed}, {"leftOnly", leftOnly}, {"rightOnly", rightOnly}};
}

// Two files written from SELECT statements and opened as one session.
struct FilePair {
  // Every extension but csv is written as Parquet. The result of opening is only stored, since a
  // constructor cannot use ASSERT; each test checks opened before it compares.
  FilePair(const std::string& extension, const std::string& leftSelect, const std::string& rightSelect)
      : session(testing::runtimeBinding()) {
    FixtureWriter writer;
    const std::string left = folder.file("l." + extension);
    const std::string right = folder.file("r." + extension);
    if (extension == "csv") {
      writer.csv(left, leftSelect);
      writer.csv(right, rightSelect);
    } else {
      writer.parquet(left, leftSelect);
      writer.parquet(right, rightSelect);
    }
    opened = openColumnar(session, left, right);
  }
  // Members are destroyed in reverse order, so the session ends before the folder that holds its
  // files.
  TempFolder folder;
  ColumnarSession session;
  Json opened;
};

TableCompareOptions keyedBy(std::vector<std::string> keys) {
  TableCompareOptions options;
  options.keyColumns = std::move(keys);
  return options;
}

TEST(ColumnarKeyedDiff, InsertsAndDeletesDoNotShiftTheRowsAfterThem) {
  // 5000 rows; the right side loses ids 10, 2000 and 4999, gains 5000 and 5001, and
  // changes the value of every id divisible by 1000.
  const std::string left = "SELECT range AS id, 'v' || range AS v FROM range(5000)";
  const std::string right =
      "SELECT range AS id, CASE WHEN range % 1000 = 0 THEN 'w' ELSE 'v' END || range AS v FROM range(5002)"
      " WHERE range NOT IN (10, 2000, 4999)";
  struct Case {
    std::string extension;
    std::vector<std::string> keys;
    Json expected;
  };
  // Of the 5000 left rows 4997 keep a partner and 4 of those changed, leaving 4993 the same. Id
  // 5000 is divisible by 1000 as well but is new on the right, so it counts as an insertion. With
  // v in the key the 4 changed pairs fall apart into 3 + 4 = 7 left-only and 2 + 4 = 6 right-only
  // rows.
  const std::vector<Case> cases = {
      // ids 0, 1000, 3000, 4000 changed (2000 deleted)
      {"csv", {"id"}, counts(4993, 4, 3, 2)},
      {"parquet", {"id"}, counts(4993, 4, 3, 2)},
      // a key of two columns: a changed value is a different key, so deleted and inserted
      {"parquet", {"id", "v"}, counts(4993, 0, 7, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension + " " + std::to_string(c.keys.size()));
    FilePair files(c.extension, left, right);
    ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
    const Json summary = compareTables(files.session, "data", "data", keyedBy(c.keys));
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    EXPECT_EQ(summary["counts"], c.expected);
    EXPECT_EQ(summary["primaryKey"], Json(c.keys));
    // With a key given, no other key is proposed.
    EXPECT_FALSE(summary.contains("keyProposal"));

    // Positions follow the key: ids never go down, and the deleted id 10 sits in its place.
    const Json page = pageRows(files.session, 0, 2000, "all");
    ASSERT_EQ(page["rows"].size(), 2000u);
    std::int64_t previousId = -1;
    for (const Json& pageRow : page["rows"]) {
      // A one-sided row has null for the missing side, so the id comes from whichever side is
      // there.
      const Json& values = pageRow["left"].is_null() ? pageRow["right"] : pageRow["left"];
      // Cells arrive as text, and as text 10 would sort before 9, so ids are compared as numbers.
      const std::int64_t id = std::stoll(values[0].get<std::string>());
      // Not strictly greater: under the key (id, v) the changed id 1000 takes two rows, v1000 on
      // the left and w1000 on the right.
      EXPECT_GE(id, previousId);
      previousId = id;
      if (id == 10) {
        EXPECT_EQ(pageRow["status"], "leftOnly");
        EXPECT_EQ(pageRow["right"], nullptr);
      }
    }
  }
}

TEST(ColumnarKeyedDiff, RowsPairByKeyValue) {
  struct Case {
    std::string name;
    std::string left;
    std::string right;
    std::vector<std::string> keys;
    Json expected;
    Json changedRow;  // the first changed row's [left, right, diffCols], or null
  };
  // Numbers in diffCols count the columns from 0: {1} is s, and {2} is extra, which the left lacks
  // and shows as null. In the NULL case only id 1 pairs, so the two left NULL rows and the one
  // right NULL row all stay one-sided. Without keys the rows (1), (2) meet (2), (1) by position
  // and both are changed.
  const std::vector<Case> cases = {
      {"rows in another order still pair",
       "SELECT * FROM (VALUES (1, 'a'), (2, 'b'), (3, 'c')) v(id, s)",
       "SELECT * FROM (VALUES (3, 'c'), (1, 'a'), (2, 'B')) v(id, s)", {"id"}, counts(2, 1, 0, 0),
       Json::array({Json{"2", "b"}, Json{"2", "B"}, Json{1}})},
      {"NULL keys never pair, and may repeat",
       "SELECT * FROM (VALUES (NULL, 'a'), (1, 'b'), (NULL, 'c')) v(id, s)",
       "SELECT * FROM (VALUES (NULL, 'a'), (1, 'b')) v(id, s)", {"id"}, counts(1, 0, 2, 1), nullptr},
      {"the key's own column is never a change, even spelled as another type",
       "SELECT * FROM (VALUES ('7', 'x')) v(id, s)", "SELECT * FROM (VALUES (7, 'x')) v(id, s)", {"id"},
       counts(1, 0, 0, 0), nullptr},
      {"a one-sided column still counts without the shared option",
       "SELECT * FROM (VALUES (1, 'a')) v(id, s)", "SELECT * FROM (VALUES (1, 'a', 'new')) v(id, s, extra)", {"id"},
       counts(0, 1, 0, 0), Json::array({Json{"1", "a", nullptr}, Json{"1", "a", "new"}, Json{2}})},
      {"an empty key list pairs by position",
       "SELECT * FROM (VALUES (1), (2)) v(id)", "SELECT * FROM (VALUES (2), (1)) v(id)", {}, counts(0, 2, 0, 0),
       Json::array({Json{"1"}, Json{"2"}, Json{0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePair files("parquet", c.left, c.right);
    ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
    const Json summary = compareTables(files.session, "data", "data", keyedBy(c.keys));
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    EXPECT_EQ(summary["counts"], c.expected);
    if (!c.changedRow.is_null()) {
      const Json page = pageRows(files.session, 0, 10, "changed");
      ASSERT_FALSE(page["rows"].empty());
      const Json& first = page["rows"][0];
      EXPECT_EQ(Json::array({first["left"], first["right"], first["diffCols"]}), c.changedRow);
    }
  }
}

// The values of a page are read back by each row's place in its source (or in a numbered
// copy when the source has none): every filter must show the pairs of the full list at the
// same positions, each side with its own values.
TEST(ColumnarKeyedDiff, EveryFilterPagesTheFullListsPairsWithTheirOwnValues) {
  // The left rows in reverse order; the right loses every id ending 5 modulo 97, gains ids
  // 3000 to 3019 and changes the value of every fiftieth.
  const std::string left = "SELECT 2999 - range AS id, 'v' || (2999 - range) AS v FROM range(3000)";
  const std::string right =
      "SELECT range AS id, CASE WHEN range % 50 = 0 THEN 'w' ELSE 'v' END || range AS v FROM range(3020)"
      " WHERE range % 97 <> 5";
  // A column of the source's own named like its position column hides it.
  const std::string withColumn = "SELECT *, id * 10 AS ";
  struct Case {
    std::string name;
    std::string extension;  // csv, parquet or duckdb (table or view "t")
    std::string leftSelect;
    std::string rightSelect;
    std::string duckDbKind;
  };
  const std::vector<Case> cases = {
      {"csv", "csv", left, right, ""},
      {"parquet", "parquet", left, right, ""},
      {"parquet with its own file_row_number", "parquet", withColumn + "file_row_number FROM (" + left + ")",
       withColumn + "file_row_number FROM (" + right + ")", ""},
      {"duckdb table", "duckdb", left, right, "TABLE"},
      {"duckdb table with its own rowid", "duckdb", withColumn + "rowid FROM (" + left + ")",
       withColumn + "rowid FROM (" + right + ")", "TABLE"},
      {"duckdb view", "duckdb", left, right, "VIEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    FixtureWriter writer;
    const std::string leftPath = folder.file("l." + c.extension);
    const std::string rightPath = folder.file("r." + c.extension);
    if (c.extension == "csv") {
      writer.csv(leftPath, c.leftSelect);
      writer.csv(rightPath, c.rightSelect);
    } else if (c.extension == "parquet") {
      writer.parquet(leftPath, c.leftSelect);
      writer.parquet(rightPath, c.rightSelect);
    } else {
      // For a view the rows go into base and t only selects from it, so tables and views are both
      // compared under the name t.
      const auto statements = [&](const std::string& select) {
        return c.duckDbKind == "TABLE" ? "CREATE TABLE t AS " + select
                                       : "CREATE TABLE base AS " + select + "; CREATE VIEW t AS SELECT * FROM base";
      };
      writer.database(leftPath, statements(c.leftSelect));
      writer.database(rightPath, statements(c.rightSelect));
    }
    ColumnarSession session(testing::runtimeBinding());
    const Json opened = openColumnar(session, leftPath, rightPath);
    ASSERT_EQ(opened["kind"], "ok") << opened.dump();
    const std::string table = c.extension == "duckdb" ? "t" : "data";
    const Json summary = compareTables(session, table, table, keyedBy({"id"}));
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    // Ids 5, 102 and so on up to 2915 make 31 rows that the right lacks. The next such id, 3012,
    // falls among the 20 added ones, leaving 19 right-only. The multiples of 50 below 3000 are 60,
    // and none of them is a deleted id, so all are changed pairs: 3000 - 31 - 60 = 2909 are the
    // same.
    ASSERT_EQ(summary["counts"], counts(2909, 60, 31, 19));

    // Reads pages of 2000 until one is empty: the full list of 3019 rows comes from offsets 0 and
    // 2000, and offset 4000 ends the loop. An error ends it too. EXPECT is used because ASSERT
    // returns without a value, which this lambda cannot do.
    const auto everyRow = [&](const std::string& filter) {
      std::vector<Json> rows;
      for (std::int64_t offset = 0;; offset += 2000) {
        const Json page = pageRows(session, offset, 2000, filter);
        EXPECT_FALSE(page.contains("error")) << page.dump();
        if (page.contains("error") || page["rows"].empty()) break;
        for (const Json& row : page["rows"]) rows.push_back(row);
      }
      return rows;
    };
    const std::vector<Json> all = everyRow("all");
    ASSERT_EQ(all.size(), 3019u);
    for (std::size_t index = 0; index < all.size(); ++index) {
      const Json& row = all[index];
      ASSERT_EQ(row["seq"], index + 1);
      // Ids ascend (3012 is on neither side), and each side's value belongs to its own id.
      const std::string id = std::to_string(index < 3012 ? index : index + 1);
      for (const char* side : {"left", "right"}) {
        if (row[side].is_null()) continue;
        ASSERT_EQ(row[side][0], id) << side;
        // The value is one letter, v or w, followed by the id, so dropping the letter must give
        // the id of the same row. A value read from another row shows up here.
        ASSERT_EQ(row[side][1].get<std::string>().substr(1), id) << side;
      }
    }
    for (const char* filter : {"changed", "leftOnly", "rightOnly", "diffOnly", "same"}) {
      SCOPED_TRACE(filter);
      const std::vector<Json> rows = everyRow(filter);
      // The expected size comes from the statuses of the full list; diffOnly means every status
      // but same.
      std::size_t expected = 0;
      for (const Json& row : all)
        if (row["status"] == filter || (std::string(filter) == "diffOnly" && row["status"] != "same")) ++expected;
      EXPECT_EQ(rows.size(), expected);
      // seq is the place in the full list counted from 1, also under a filter, so seq - 1 indexes
      // all and the two rows must be equal in every member.
      for (const Json& row : rows) EXPECT_EQ(row, all[row["seq"].get<std::size_t>() - 1]);
    }
  }
}

TEST(ColumnarKeyedDiff, AKeyThatIsNotUsableFailsWithoutPairing) {
  struct Case {
    std::string name;
    std::string left;
    std::string right;
    std::vector<std::string> keys;
    std::string error;
  };
  // Two of the cases repeat a key that the other side does not have, so a check of matched rows
  // alone would miss it. The message names the side, the key columns and the repeated value.
  const std::vector<Case> cases = {
      {"duplicated on the right",
       "SELECT * FROM (VALUES (1, 'a'), (2, 'b')) v(id, s)", "SELECT * FROM (VALUES (1, 'a'), (1, 'b')) v(id, s)",
       {"id"}, "The key (id) is not unique on the right side: (1) occurs more than once."},
      {"duplicated on the side with fewer rows, refused before pairing",
       "SELECT * FROM (VALUES (1, 'a'), (1, 'b')) v(id, s)", "SELECT * FROM (VALUES (1, 'a'), (2, 'b'), (3, 'c')) v(id, s)",
       {"id"}, "The key (id) is not unique on the left side: (1) occurs more than once."},
      {"duplicated on the left where the right lacks it",
       "SELECT * FROM (VALUES (1, 'a'), (2, 'b'), (2, 'c')) v(id, s)", "SELECT * FROM (VALUES (1, 'a')) v(id, s)",
       {"id"}, "The key (id) is not unique on the left side: (2) occurs more than once."},
      {"duplicated on the right where the left lacks it",
       "SELECT * FROM (VALUES (1, 'a')) v(id, s)", "SELECT * FROM (VALUES (5, 'x'), (1, 'a'), (5, 'y')) v(id, s)",
       {"id"}, "The key (id) is not unique on the right side: (5) occurs more than once."},
      {"duplicated pair on the left",
       "SELECT * FROM (VALUES (1, 'a'), (1, 'a')) v(id, s)", "SELECT * FROM (VALUES (1, 'a')) v(id, s)",
       {"id", "s"}, "The key (id, s) is not unique on the left side: (1, a) occurs more than once."},
      {"missing on one side", "SELECT 1 AS id, 2 AS only_left", "SELECT 1 AS id", {"only_left"},
       "The key column only_left is not on both sides."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePair files("parquet", c.left, c.right);
    ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
    EXPECT_EQ(compareTables(files.session, "data", "data", keyedBy(c.keys)), (Json{{"error", c.error}}));
    // The failed comparison leaves no pairing behind, so paging has nothing to show and reports an
    // error as well.
    EXPECT_TRUE(pageRows(files.session, 0, 10, "all").contains("error"));
  }
}

TEST(ColumnarKeyProposal, FindsTheShortestUniqueSet) {
  struct Case {
    std::string name;
    std::string left;
    std::string right;
    Json expected;
  };
  const Json none = nullptr;
  // The pair case has ten values in a and ten in b, so neither is unique alone but the 100
  // combinations are. In the next case the rows 100005 to 100009 repeat the values 0 to 4, so only
  // a check of more than the first hundred thousand rows finds the repeat. The divided values are
  // all distinct and still give no proposal, because of their type.
  const std::vector<Case> cases = {
      {"a unique sku column, named ahead of the column order",
       "SELECT range % 3 AS grp, 'S' || range AS sku, range AS n FROM range(100)",
       "SELECT range % 3 AS grp, 'S' || range AS sku, range AS n FROM range(90)",
       Json{{"columns", {"sku"}}, {"rule", "unique"}}},
      {"no unique column, but a unique pair",
       "SELECT range // 10 AS a, range % 10 AS b, 'x' AS c FROM range(100)",
       "SELECT range // 10 AS a, range % 10 AS b, 'x' AS c FROM range(100)",
       Json{{"columns", {"a", "b"}}, {"rule", "unique"}}},
      {"unique in the first hundred thousand rows only", "SELECT range % 100005 AS n FROM range(100010)",
       "SELECT range AS n FROM range(100010)", none},
      {"unique on the left only", "SELECT range AS n FROM range(10)", "SELECT range % 5 AS n FROM range(10)", none},
      {"a NULL disqualifies", "SELECT * FROM (VALUES (1), (NULL)) v(n)", "SELECT * FROM (VALUES (1), (2)) v(n)", none},
      {"floating-point values are not offered", "SELECT range / 7.0::DOUBLE AS x FROM range(10)",
       "SELECT range / 7.0::DOUBLE AS x FROM range(10)", none},
      {"no column shared", "SELECT range AS a FROM range(5)", "SELECT range AS b FROM range(5)", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePair files("parquet", c.left, c.right);
    ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
    EXPECT_EQ(compareTables(files.session, "data", "data")["keyProposal"], c.expected);
  }
}

TEST(ColumnarKeyProposal, DeclaredPrimaryKeyFirstAndInTheStructure) {
  TempFolder folder;
  FixtureWriter writer;
  // n and region are each unique alone, yet the declared key must win. It names region before
  // code, the reverse of the table's column order, and the proposal keeps the declared order.
  const std::string statements =
      "CREATE TABLE t (n INTEGER, code VARCHAR, region VARCHAR, PRIMARY KEY (region, code));"
      "INSERT INTO t VALUES (1, 'a', 'x'), (2, 'a', 'y')";
  writer.database(folder.file("l.duckdb"), statements);
  writer.database(folder.file("r.duckdb"), statements);
  ColumnarEngine engine(testing::runtimeBinding());
  ASSERT_EQ(engine.open(folder.file("l.duckdb"), folder.file("r.duckdb"))["kind"], "ok");
  const Json expected = {{"columns", {"region", "code"}}, {"rule", "primaryKey"}};
  // Asked before any comparison has run, so the structure alone must be enough to find the key.
  EXPECT_EQ(engine.structure("t", "t")["keyProposal"], expected);
  EXPECT_EQ(engine.compareTable("t", "t")["keyProposal"], expected);
}

}  // namespace
}  // namespace zt::columnar
