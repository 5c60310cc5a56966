// What table.compare compares in the columnar engine: every column, only the shared ones,
// all but the ignored ones, numbers within a tolerance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columnar_diff/columnar_table_diff.h"
#include "columnar_fixture.h"

namespace zt::columnar {
namespace {

using testing::FixtureWriter;
using testing::TempFolder;

// One row of the table below. Numbers in firstDiffCols are zero-based positions among the compared
// table's columns, the same order in which roles lists them; a null there skips the check of the
// changed row.
struct OptionCase {
  std::string name;
  std::string left;   // SELECT written to l.parquet
  std::string right;  // SELECT written to r.parquet
  TableCompareOptions options;
  Json counts;        // same, changed, leftOnly, rightOnly
  Json roles;         // "columnRoles", or null when the summary must not carry it
  Json firstDiffCols; // of the first changed row, when one is expected
};

TableCompareOptions shared() {
  TableCompareOptions options;
  options.sharedColumnsOnly = true;
  return options;
}
TableCompareOptions ignoring(std::vector<std::string> names) {
  TableCompareOptions options;
  options.ignoreColumns = std::move(names);
  return options;
}
TableCompareOptions tolerance(double value) {
  TableCompareOptions options;
  options.numericTolerance = value;
  return options;
}

// Each case writes two Parquet files, opens them as a pair, compares them with the case's options,
// then checks the counts, the roles and the columns marked in the first changed row. Parquet keeps
// the declared DOUBLE and DECIMAL types, so no type guessing from text interferes.
TEST(ColumnarCompareOptions, DecideWhichValuesCount) {
  // The left side of most tolerance cases: id is column 0, x is 1 and s is 2, so an expected
  // Json{1} means that only x differs.
  const std::string twoRows = "SELECT * FROM (VALUES (1, 1.00::DOUBLE, 'a'), (2, 5.0::DOUBLE, 'b')) v(id, x, s)";
  // The numbers are picked to expose shortcuts. In doubles 1.01 - 1.00 comes out slightly above
  // 0.01, yet the boundary case expects a match. 9223372036854775807 and 9223372036854775806
  // become the same double, but at tolerance 0.5 they must differ. At 2.5, n is 3 apart and fails
  // although doubles near 1e17 are 16 apart, m (1 apart) and s (2 apart) pass, and the distance
  // for k does not fit in 64 signed bits; hence columns 0 and 2.
  const std::vector<OptionCase> cases = {
      {"a column gained on the right changes every row where it holds a value",
       "SELECT range AS id FROM range(3)", "SELECT range AS id, 'new' AS extra FROM range(3)", {},
       Json{3 * 0, 3, 0, 0}, nullptr, Json{1}},
      {"shared: the gained column is shown but not compared",
       "SELECT range AS id FROM range(3)", "SELECT range AS id, 'new' AS extra FROM range(3)", shared(),
       Json{3, 0, 0, 0}, Json{"compared", "oneSided"}, nullptr},
      {"shared still sees a change in a shared column",
       "SELECT range AS id, range AS v FROM range(3)", "SELECT range AS id, range % 2 AS v, 1 AS extra FROM range(3)",
       shared(), Json{2, 1, 0, 0}, Json{"compared", "compared", "oneSided"}, Json{1}},
      {"ignored columns are not compared, the others are",
       twoRows, "SELECT * FROM (VALUES (1, 9.0::DOUBLE, 'a'), (2, 5.0::DOUBLE, 'c')) v(id, x, s)", ignoring({"x"}),
       Json{1, 1, 0, 0}, Json{"compared", "ignored", "compared"}, Json{2}},
      {"an ignored name that is not a column changes nothing",
       twoRows, twoRows, ignoring({"nope"}), Json{2, 0, 0, 0}, Json{"compared", "compared", "compared"}, nullptr},
      {"within the tolerance, boundary included", twoRows,
       "SELECT * FROM (VALUES (1, 1.01::DOUBLE, 'a'), (2, 4.99::DOUBLE, 'b')) v(id, x, s)", tolerance(0.01),
       Json{2, 0, 0, 0}, Json{"compared", "compared", "compared"}, nullptr},
      {"beyond the tolerance", twoRows,
       "SELECT * FROM (VALUES (1, 1.02::DOUBLE, 'a'), (2, 5.0::DOUBLE, 'b')) v(id, x, s)", tolerance(0.01),
       Json{1, 1, 0, 0}, Json{"compared", "compared", "compared"}, Json{1}},
      {"a tiny tolerance is not rounded away", twoRows,
       "SELECT * FROM (VALUES (1, 1.000001::DOUBLE, 'a'), (2, 5.0::DOUBLE, 'b')) v(id, x, s)", tolerance(1e-9),
       Json{1, 1, 0, 0}, Json{"compared", "compared", "compared"}, Json{1}},
      {"NULL against a number is never within it", twoRows,
       "SELECT * FROM (VALUES (1, NULL::DOUBLE, 'a'), (2, 5.0::DOUBLE, 'b')) v(id, x, s)", tolerance(100),
       Json{1, 1, 0, 0}, Json{"compared", "compared", "compared"}, Json{1}},
      {"integers within less than one are equal only when they are, however large",
       "SELECT 9223372036854775807 AS n, 1000000000000 AS m, 5 AS k",
       "SELECT 9223372036854775806 AS n, 1000000000001 AS m, 5 AS k", tolerance(0.5),
       Json{0, 1, 0, 0}, Json{"compared", "compared", "compared"}, Json{0, 1}},
      {"integers within a tolerance of one or more are compared exactly, however large",
       "SELECT 100000000000000000 AS n, 9223372036854775807 AS m, -9223372036854775807 AS k, 10 AS s",
       "SELECT 100000000000000003 AS n, 9223372036854775806 AS m, 9223372036854775807 AS k, 12 AS s", tolerance(2.5),
       Json{0, 1, 0, 0}, Json{"compared", "compared", "compared", "compared"}, Json{0, 2}},
      {"integers and decimals too; text never", 
       "SELECT 10 AS n, 2.50::DECIMAL(6,2) AS d, '1' AS t",
       "SELECT 11 AS n, 2.75::DECIMAL(6,2) AS d, '2' AS t", tolerance(1),
       Json{0, 1, 0, 0}, Json{"compared", "compared", "compared"}, Json{2}},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared first so that it is destroyed last: the writer and the session are gone before the
    // folder with their files is removed.
    TempFolder folder;
    FixtureWriter writer;
    writer.parquet(folder.file("l.parquet"), c.left);
    writer.parquet(folder.file("r.parquet"), c.right);
    ColumnarSession session(testing::runtimeBinding());
    // A failed ASSERT leaves the whole test, so the remaining cases do not run; a failed EXPECT
    // below lets the loop go on.
    ASSERT_EQ(openColumnar(session, folder.file("l.parquet"), folder.file("r.parquet"))["kind"], "ok");
    const Json summary = compareTables(session, "data", "data", c.options);
    ASSERT_FALSE(summary.contains("error")) << summary.dump();
    // The extra parentheses around the expected object keep the macro from splitting its arguments
    // at the commas inside the braces.
    EXPECT_EQ(summary["counts"], (Json{{"same", c.counts[0]}, {"changed", c.counts[1]}, {"leftOnly", c.counts[2]},
                                       {"rightOnly", c.counts[3]}}));
    // A missing "columnRoles" is turned into null so that one comparison covers both kinds of
    // case; the first case, with default options, expects it to be missing.
    EXPECT_EQ(summary.contains("columnRoles") ? summary["columnRoles"] : Json(nullptr), c.roles);
    // Must follow compareTables, since the page is read from the comparison held by the session.
    // The "changed" filter makes row 0 the first changed row, whatever equal rows precede it.
    const Json page = pageRows(session, 0, 10, "changed");
    if (!c.firstDiffCols.is_null()) {
      // Stops before rows[0] is read from an empty page.
      ASSERT_FALSE(page["rows"].empty());
      EXPECT_EQ(page["rows"][0]["diffCols"], c.firstDiffCols);
    }
  }
}

}  // namespace
}  // namespace zt::columnar
