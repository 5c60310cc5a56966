/*
 * Checks how two columnar tables are compared and how the result is paged. Each test writes small
 * source files, opens them in one session, calls compareTables for the summary and pageRows for
 * the rows. Both calls share the session: a successful compare leaves an active diff there for
 * pageRows to read, and a failed compare or a new open takes it away. So the order is open,
 * compare, page.
 */
#include "columnar_diff/columnar_table_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columnar_fixture.h"

namespace zt::columnar {
namespace {

using testing::FixtureWriter;
using testing::TempFolder;

// Builds one expected page row. seq is the 1-based position and diffCols holds indexes into the
// page's columns. A side with no row at that position is null as a whole, while a NULL cell is a
// null inside the array.
Json row(std::int64_t seq, const std::string& status, const Json& diffCols, const Json& left, const Json& right) {
  return Json{{"seq", seq}, {"status", status}, {"diffCols", diffCols}, {"left", left}, {"right", right}};
}
const Json kNone = Json::array();

struct DiffCase {
  std::string name;
  std::string leftStatements;   // run in the left DuckDB file
  std::string rightStatements;  // run in the right DuckDB file
  // The columns of both sides merged: the left ones in their own order, then those only the right
  // has. A column missing on one side reads as null there, which is why diffCols can point at it.
  Json columns;
  Json counts;  // same, changed, leftOnly, rightOnly
  Json rows;    // the whole "all" page
};

// Opens two DuckDB files made from statements; every case compares their table t.
struct TwoFiles {
  // The open's reply is kept in opened rather than checked here, because a fatal ASSERT_ macro
  // cannot be used in a constructor; each test must check it before comparing.
  TwoFiles(const std::string& leftStatements, const std::string& rightStatements)
      : session(testing::runtimeBinding()) {
    FixtureWriter writer;
    writer.database(folder.file("l.duckdb"), leftStatements);
    writer.database(folder.file("r.duckdb"), rightStatements);
    opened = openColumnar(session, folder.file("l.duckdb"), folder.file("r.duckdb"));
  }
  // Members are destroyed in reverse order, so the folder outlives the session that has its files
  // open. Moving it below session would end the folder first.
  TempFolder folder;
  ColumnarSession session;
  Json opened;
};

TEST(ColumnarTableDiff, ClassifiesPositionsAndServesTheirValues) {
  // Rows pair by position, not by content. In the inserted-row case position 1 compares a with
  // new, position 2 b with a, and position 3 exists on the right alone, giving 2 changed and 1
  // rightOnly although one row was added. In the left-only column case the merged columns are id,
  // s, gone, so the lone difference is index 2.
  const std::vector<DiffCase> cases = {
      {"identical sources",
       "CREATE TABLE t AS SELECT * FROM (VALUES (1, 'a'), (2, NULL)) v(id, s)",
       "CREATE TABLE t AS SELECT * FROM (VALUES (1, 'a'), (2, NULL)) v(id, s)",
       {"id", "s"}, {2, 0, 0, 0},
       {row(1, "same", kNone, {"1", "a"}, {"1", "a"}), row(2, "same", kNone, {"2", nullptr}, {"2", nullptr})}},
      {"right side longer: the extra positions are rightOnly",
       "CREATE TABLE t AS SELECT range AS n FROM range(2)", "CREATE TABLE t AS SELECT range AS n FROM range(4)",
       {"n"}, {2, 0, 0, 2},
       {row(1, "same", kNone, {"0"}, {"0"}), row(2, "same", kNone, {"1"}, {"1"}),
        row(3, "rightOnly", kNone, nullptr, {"2"}), row(4, "rightOnly", kNone, nullptr, {"3"})}},
      {"left side longer",
       "CREATE TABLE t AS SELECT range AS n FROM range(2)", "CREATE TABLE t AS SELECT range AS n FROM range(1)",
       {"n"}, {1, 0, 1, 0},
       {row(1, "same", kNone, {"0"}, {"0"}), row(2, "leftOnly", kNone, {"1"}, nullptr)}},
      {"a row inserted at the top shifts every position",
       "CREATE TABLE t AS SELECT * FROM (VALUES ('a'), ('b')) v(s)",
       "CREATE TABLE t AS SELECT * FROM (VALUES ('new'), ('a'), ('b')) v(s)",
       {"s"}, {0, 2, 0, 1},
       {row(1, "changed", {0}, {"a"}, {"new"}), row(2, "changed", {0}, {"b"}, {"a"}),
        row(3, "rightOnly", kNone, nullptr, {"b"})}},
      {"a right-only column changes rows where it holds a value",
       "CREATE TABLE t AS SELECT * FROM (VALUES (1), (2)) v(id)",
       "CREATE TABLE t AS SELECT * FROM (VALUES (1, NULL), (2, 'x')) v(id, extra)",
       {"id", "extra"}, {1, 1, 0, 0},
       {row(1, "same", kNone, {"1", nullptr}, {"1", nullptr}), row(2, "changed", {1}, {"2", nullptr}, {"2", "x"})}},
      {"a left-only column, and columns matched by name whatever their order",
       "CREATE TABLE t AS SELECT * FROM (VALUES (1, 'p', 9)) v(id, s, gone)",
       "CREATE TABLE t AS SELECT * FROM (VALUES ('p', 1)) v(s, id)",
       {"id", "s", "gone"}, {0, 1, 0, 0},
       {row(1, "changed", {2}, {"1", "p", "9"}, {"1", "p", nullptr})}},
      {"values compare as text: integer 1 and text 1 are the same",
       "CREATE TABLE t AS SELECT 1::INTEGER AS v, 2.50::DECIMAL(4,2) AS d",
       "CREATE TABLE t AS SELECT '1' AS v, '2.50' AS d",
       {"v", "d"}, {1, 0, 0, 0},
       {row(1, "same", kNone, {"1", "2.50"}, {"1", "2.50"})}},
      {"NULL equals NULL but not the empty string; diffCols lists only what differs",
       "CREATE TABLE t AS SELECT * FROM (VALUES (NULL, NULL, 'k'), ('', 'x', 'k')) v(a, b, c)",
       "CREATE TABLE t AS SELECT * FROM (VALUES (NULL, '', 'k'), (NULL, 'x', 'K')) v(a, b, c)",
       {"a", "b", "c"}, {0, 2, 0, 0},
       {row(1, "changed", {1}, {nullptr, nullptr, "k"}, {nullptr, "", "k"}),
        row(2, "changed", {0, 2}, {"", "x", "k"}, {nullptr, "x", "K"})}},
      {"names with quotes, apostrophes and non-ASCII letters",
       "CREATE TABLE t AS SELECT 1 AS \"it's\", 'a' AS \"say \"\"hi\"\"\", 'x' AS \"\xC3\xBC\"",
       "CREATE TABLE t AS SELECT 1 AS \"it's\", 'b' AS \"say \"\"hi\"\"\", 'x' AS \"\xC3\xBC\"",
       {"it's", "say \"hi\"", "\xC3\xBC"}, {0, 1, 0, 0},
       {row(1, "changed", {1}, {"1", "a", "x"}, {"1", "b", "x"})}},
      {"empty tables", "CREATE TABLE t (a INTEGER)", "CREATE TABLE t (a INTEGER, b INTEGER)", {"a", "b"}, {0, 0, 0, 0},
       Json::array()},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFiles files(c.leftStatements, c.rightStatements);
    ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
    const Json summary = compareTables(files.session, "t", "t");
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    const Json counts = {{"same", c.counts[0]}, {"changed", c.counts[1]}, {"leftOnly", c.counts[2]},
                         {"rightOnly", c.counts[3]}};
    EXPECT_EQ(summary["counts"], counts);
    EXPECT_EQ(summary["columns"], c.columns);
    // The four statuses exclude each other, so their counts add up to the number of positions,
    // which is the length of the longer table: 2 rows against 4 give 2 + 0 + 0 + 2 = 4.
    EXPECT_EQ(summary["totalRows"], c.counts[0].get<int>() + c.counts[1].get<int>() + c.counts[2].get<int>() +
                                        c.counts[3].get<int>());
    EXPECT_EQ(summary["leftTable"], "t");
    EXPECT_EQ(summary["rightTable"], "t");
    EXPECT_EQ(summary["primaryKey"], Json::array());
    EXPECT_TRUE(summary["elapsedMs"].is_number_integer());
    // Without options the one member beyond the plain summary is the offered key.
    EXPECT_TRUE(summary.contains("keyProposal"));
    // Counts, columns, totalRows, two table names, primaryKey, elapsedMs and keyProposal make
    // eight, so an extra member fails the test.
    EXPECT_EQ(summary.size(), 8u);

    const Json page = pageRows(files.session, 0, 200, "all");
    EXPECT_EQ(page["rows"], c.rows) << page["rows"].dump(1);
    EXPECT_EQ(page["columns"], c.columns);
    EXPECT_EQ(page["totalFiltered"], summary["totalRows"]);
  }
}

struct PageCase {
  std::int64_t offset;
  std::int64_t limit;
  std::string filter;
  std::int64_t expectedOffset;
  std::int64_t expectedLimit;
  std::int64_t totalFiltered;
  std::size_t rowCount;
  std::int64_t firstSeq;  // of the first returned row, when any
  std::string onlyStatus; // every row has it, when not empty
};

TEST(ColumnarTableDiff, PagesClampAndFilter) {
  // 2500 positions: every tenth changed (5, 15, ...), 100 rightOnly at the end (2401..2500).
  TwoFiles files("CREATE TABLE t AS SELECT range AS n FROM range(2400)",
                 "CREATE TABLE t AS SELECT CASE WHEN range % 10 = 5 THEN -range ELSE range END AS n FROM range(2500)");
  ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
  const Json summary = compareTables(files.session, "t", "t");
  // Of the 2400 shared positions one in ten holds a value ending in 5, negated on the right: 240
  // changed and 2400 - 240 = 2160 same. The right table's other 2500 - 2400 = 100 rows have no
  // partner.
  ASSERT_EQ(summary["counts"], (Json{{"same", 2160}, {"changed", 240}, {"leftOnly", 0}, {"rightOnly", 100}}));

  // A limit of 0 or less becomes 200 and one above 2000 becomes 2000; a negative offset becomes 0,
  // but one past the end is kept and gives no rows. An unknown filter works like all. seq is the
  // position's range value plus one, so the first changed row, value 5, is seq 6, and for same,
  // offset 5 skips seq 1 to 5 and lands on 7. At the largest 64-bit offset, adding the limit would
  // overflow, yet the page must simply be empty.
  const std::vector<PageCase> cases = {
      {0, 200, "all", 0, 200, 2500, 200, 1, ""},
      {0, 5000, "all", 0, 2000, 2500, 2000, 1, ""},
      {0, 0, "all", 0, 200, 2500, 200, 1, ""},
      {0, -3, "all", 0, 200, 2500, 200, 1, ""},
      {-5, 10, "all", 0, 10, 2500, 10, 1, ""},
      {2495, 10, "all", 2495, 10, 2500, 5, 2496, "rightOnly"},
      {5000, 10, "all", 5000, 10, 2500, 0, 0, ""},
      {0, 2000, "diffOnly", 0, 2000, 340, 340, 6, ""},
      {0, 2000, "diff", 0, 2000, 340, 340, 6, ""},
      {0, 2000, "changed", 0, 2000, 240, 240, 6, "changed"},
      {1, 2, "changed", 1, 2, 240, 2, 16, "changed"},
      {0, 2000, "rightOnly", 0, 2000, 100, 100, 2401, "rightOnly"},
      {0, 2000, "leftOnly", 0, 2000, 0, 0, 0, ""},
      {0, 3, "same", 0, 3, 2160, 3, 1, "same"},
      {3, 2, "same", 3, 2, 2160, 2, 4, "same"},
      {5, 2, "same", 5, 2, 2160, 2, 7, "same"},
      {0, 10, "something else", 0, 10, 2500, 10, 1, ""},
      {0, 10, "", 0, 10, 2500, 10, 1, ""},
      {9223372036854775807, 2000, "all", 9223372036854775807, 2000, 2500, 0, 0, ""},
      {9223372036854775807, 2000, "changed", 9223372036854775807, 2000, 240, 0, 0, ""},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.filter + " " + std::to_string(c.offset) + " " + std::to_string(c.limit));
    const Json page = pageRows(files.session, c.offset, c.limit, c.filter);
    ASSERT_FALSE(page.contains("error")) << page.dump();
    EXPECT_EQ(page["offset"], c.expectedOffset);
    EXPECT_EQ(page["limit"], c.expectedLimit);
    EXPECT_EQ(page["filter"], c.filter);
    EXPECT_EQ(page["totalFiltered"], c.totalFiltered);
    EXPECT_EQ(page["columns"], Json({"n"}));
    ASSERT_EQ(page["rows"].size(), c.rowCount);
    if (c.rowCount > 0) {
      EXPECT_EQ(page["rows"][0]["seq"], c.firstSeq);
    }
    // Positions start at 1, so 0 lies below any first seq. Strict growth also rules out a row
    // served twice.
    std::int64_t previous = 0;
    for (const Json& pageRow : page["rows"]) {
      EXPECT_GT(pageRow["seq"].get<std::int64_t>(), previous);
      previous = pageRow["seq"].get<std::int64_t>();
      if (!c.onlyStatus.empty()) {
        EXPECT_EQ(pageRow["status"], c.onlyStatus);
      }
      if (c.filter == "diff" || c.filter == "diffOnly") {
        EXPECT_NE(pageRow["status"], "same");
      }
    }
  }
}

TEST(ColumnarTableDiff, FailuresAndTheActiveDiff) {
  const std::string message = "No active DuckDB table diff.";
  ColumnarSession closed(testing::runtimeBinding());
  EXPECT_EQ(compareTables(closed, "t", "t"), (Json{{"error", "No DuckDB/Parquet/CSV session opened."}}));
  EXPECT_EQ(pageRows(closed, 0, 10, "all"), (Json{{"error", message}}));

  // The view "broken" survives in the file after its table is dropped: listed, unreadable.
  const std::string statements =
      "CREATE TABLE t AS SELECT 1 AS n; CREATE TABLE gone AS SELECT 1 AS n;"
      "CREATE VIEW broken AS SELECT * FROM gone; DROP TABLE gone";
  TwoFiles files(statements, statements);
  ASSERT_EQ(files.opened["kind"], "ok") << files.opened.dump();
  EXPECT_EQ(pageRows(files.session, 0, 10, "all"), (Json{{"error", message}}));

  ASSERT_FALSE(compareTables(files.session, "t", "t").contains("error"));
  EXPECT_FALSE(pageRows(files.session, 0, 10, "all").contains("error"));

  // A failed compare leaves nothing to page through, not the rows of the one before.
  const std::vector<std::pair<std::string, std::string>> failing = {{"T", "t"}, {"t", "missing"}};
  for (const auto& [left, right] : failing) {
    // Each round first makes a good diff; otherwise the page error below could be left over from
    // the round before and prove nothing.
    ASSERT_FALSE(compareTables(files.session, "t", "t").contains("error"));
    EXPECT_EQ(compareTables(files.session, left, right), (Json{{"error", "Table not found."}}));
    EXPECT_EQ(pageRows(files.session, 0, 10, "all"), (Json{{"error", message}}));
  }
  ASSERT_FALSE(compareTables(files.session, "t", "t").contains("error"));
  const Json brokenCompare = compareTables(files.session, "broken", "broken");
  ASSERT_TRUE(brokenCompare.contains("error"));
  EXPECT_NE(brokenCompare["error"].get<std::string>().find("gone"), std::string::npos) << brokenCompare.dump();
  EXPECT_EQ(pageRows(files.session, 0, 10, "all"), (Json{{"error", message}}));

  // A column the scratch tables would rename is refused rather than compared wrongly.
  TwoFiles reserved("CREATE TABLE t AS SELECT 5 AS __RN, 1 AS n", "CREATE TABLE t AS SELECT 6 AS __RN, 1 AS n");
  ASSERT_EQ(reserved.opened["kind"], "ok");
  EXPECT_EQ(compareTables(reserved.session, "t", "t"), (Json{{"error", "Cannot compare a table with a column named __RN."}}));
  EXPECT_EQ(pageRows(reserved.session, 0, 10, "all"), (Json{{"error", message}}));

  // A new open ends the diff too.
  ASSERT_FALSE(compareTables(files.session, "t", "t").contains("error"));
  ASSERT_EQ(openColumnar(files.session, files.folder.file("l.duckdb"), files.folder.file("r.duckdb"))["kind"], "ok");
  EXPECT_EQ(pageRows(files.session, 0, 10, "all"), (Json{{"error", message}}));
}

TEST(ColumnarTableDiff, CsvAgainstParquetWithTableFunctionSources) {
  TempFolder folder;
  FixtureWriter writer;
  // The apostrophe would end an SQL string literal and the brackets are a glob pattern to DuckDB,
  // so this name opens only if the path is escaped on its way into the table function.
  writer.csv(folder.file("it's [1].csv"), "SELECT range AS n, 'v' || range AS s FROM range(50)");
  writer.parquet(folder.file("r.parquet"), "SELECT range AS n, CASE WHEN range = 7 THEN 'x' ELSE 'v' || range END AS s FROM range(50)");
  ColumnarSession session(testing::runtimeBinding());
  ASSERT_EQ(openColumnar(session, folder.file("it's [1].csv"), folder.file("r.parquet"))["kind"], "ok");
  const Json summary = compareTables(session, "data", "data");
  EXPECT_EQ(summary["counts"], (Json{{"same", 49}, {"changed", 1}, {"leftOnly", 0}, {"rightOnly", 0}}));
  const Json page = pageRows(session, 0, 10, "changed");
  // range starts at 0 and seq at 1, so the value 7 sits at position 8. Index 1 is s, and the
  // numbers read from the CSV equal the Parquet ones as text.
  EXPECT_EQ(page["rows"], Json::array({row(8, "changed", {1}, {"7", "v7"}, {"7", "x"})}));
}

}  // namespace
}  // namespace zt::columnar
