// What table.compare compares in SQLite tables: every column, only the shared ones, all but
// the ignored ones, numbers within a tolerance.
#include <gtest/gtest.h>

#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite {
namespace {

using testing::ScratchFolder;
using testing::makeDatabase;

// One pair of tables named t, the options to compare them with, and the expected summary and
// changed rows.
struct OptionCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  TableCompareOptions options;
  // Read by position, so the order of the four numbers matters.
  Json counts;         // same, changed, leftOnly, rightOnly
  Json roles;          // "columnRoles", or null when the summary must not carry it
  Json changedRows;    // [seq, diffCols] of every changed row
};

// Lets each case state its three options inline; the first case passes {} instead and so runs with
// the defaults.
TableCompareOptions options(bool sharedOnly, std::vector<std::string> ignored, double tolerance) {
  TableCompareOptions result;
  result.sharedColumnsOnly = sharedOnly;
  result.ignoreColumns = std::move(ignored);
  result.numericTolerance = tolerance;
  return result;
}

TEST(SqliteCompareOptions, DecideWhichValuesCount) {
  // Row 2's note is NULL, which counts as equal to a side without that column. By default only
  // rows 1 and 3 therefore change, both in column 2, counting id as 0.
  const std::string gained =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, v, note); INSERT INTO t VALUES(1,'a','x'),(2,'b',NULL),(3,'c','z');";
  // x has no declared type, so SQLite converts nothing: 1.0 stays REAL, 10 INTEGER and '7' TEXT.
  const std::string numbers =
      "CREATE TABLE t(id INTEGER PRIMARY KEY, x, s); INSERT INTO t VALUES(1,1.0,'a'),(2,10,'b'),(3,'7','c');";
  // With tolerance 0.5, 1.0 against 1.5 and 10 against 9.5 differ by exactly 0.5 and count as the
  // same, while the texts '7' and '7.5' are changed. With 0.001, the 0.01 between 1.0 and 1.01 is
  // too much, and NULL never matches a number. Nested braces such as {{1, {2}}} become JSON arrays
  // because their first elements are not strings.
  const std::vector<OptionCase> cases = {
      {"a gained column counts by default",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'c');", gained, {},
       Json{1, 2, 0, 0}, nullptr, Json{{1, {2}}, {3, {2}}}},
      {"shared: only the change in a shared column is left",
       "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1,'a'),(2,'b'),(3,'C');", gained,
       options(true, {}, 0), Json{2, 1, 0, 0}, Json{"compared", "compared", "oneSided"}, Json{{3, {1}}}},
      {"ignored columns on both sides",
       gained, "CREATE TABLE t(id INTEGER PRIMARY KEY, v, note); INSERT INTO t VALUES(1,'a','y'),(2,'B','y'),(3,'c','z');",
       options(false, {"note"}, 0), Json{2, 1, 0, 0}, Json{"compared", "compared", "ignored"}, Json{{2, {1}}}},
      {"ignoring the key column still pairs by it",
       gained, gained, options(false, {"id"}, 0), Json{3, 0, 0, 0}, Json{"ignored", "compared", "compared"},
       Json::array()},
      {"numbers within the tolerance across INTEGER and REAL, boundary included; text never",
       numbers, "CREATE TABLE t(id INTEGER PRIMARY KEY, x, s); INSERT INTO t VALUES(1,1.5,'a'),(2,9.5,'b'),(3,'7.5','c');",
       options(false, {}, 0.5), Json{2, 1, 0, 0}, Json{"compared", "compared", "compared"}, Json{{3, {1}}}},
      {"beyond the tolerance, and NULL against a number",
       numbers, "CREATE TABLE t(id INTEGER PRIMARY KEY, x, s); INSERT INTO t VALUES(1,1.01,'a'),(2,NULL,'b'),(3,'7','c');",
       options(false, {}, 0.001), Json{1, 2, 0, 0}, Json{"compared", "compared", "compared"},
       Json{{1, {1}}, {2, {1}}}},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the engine, so it is destroyed after it.
    ScratchFolder folder;
    makeDatabase(folder.path("l.db"), c.leftSql);
    makeDatabase(folder.path("r.db"), c.rightSql);
    SqliteEngine engine;
    testing::openPair(engine, folder.path("l.db"), folder.path("r.db"));
    const Json summary = engine.compareTable("t", "t", {}, c.options);
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    // Whole objects are compared, so a missing or additional count fails too. Here the pairs start
    // with strings, which makes the braces a JSON object.
    EXPECT_EQ(summary["counts"], (Json{{"same", c.counts[0]}, {"changed", c.counts[1]}, {"leftOnly", c.counts[2]},
                                       {"rightOnly", c.counts[3]}}));
    // An absent "columnRoles" is turned into null so that one comparison covers both kinds of
    // case.
    EXPECT_EQ(summary.contains("columnRoles") ? summary["columnRoles"] : Json(nullptr), c.roles);
    // Starts as an empty array because a default Json is null, which would not equal the []
    // expected when no row changed.
    Json changed = Json::array();
    // A row count of 0 still returns rows here: the cases expect up to two from this call.
    const Json page = engine.page(0, 0, "changed");
    for (const Json& row : page["rows"]) changed.push_back({row["seq"], row["diffCols"]});
    EXPECT_EQ(changed, c.changedRows);
  }
}

}  // namespace
}  // namespace zt::sqlite
