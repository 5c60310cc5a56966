/*
 * Checks how two column lists are compared, first on tables built by hand and then on tables
 * looked up in an open session. In the first test each case pairs two column lists with the items
 * expected from compareColumnLists, and the whole result object is compared, so an unexpected
 * extra field fails too. The second test goes through compareColumns, which needs an open session
 * and exact table names and otherwise gives JSON null.
 */
#include "columnar_diff/columnar_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columnar_fixture.h"

namespace zt::columnar {
namespace {

// Both sides get the same name and kind, so the columns are all that varies between them.
ColumnarTable tableOf(std::vector<ColumnarColumn> columns) {
  ColumnarTable table;
  table.name = "t";
  table.kind = "table";
  table.columns = std::move(columns);
  return table;
}

// The expected JSON for one column. default and unique are fixed because the cases set only name,
// type and not-null.
Json def(const std::string& name, const std::string& type, bool notNull = false) {
  return Json{{"name", name}, {"type", type}, {"notNull", notNull}, {"default", nullptr}, {"unique", false}};
}

struct StructureCase {
  std::string name;
  std::vector<ColumnarColumn> left;
  std::vector<ColumnarColumn> right;
  Json columns;
  // True in the cases where at least one item has a status other than same.
  bool differs;
};

// Items follow the left list, each paired by name, and then come the unpaired right columns in
// their own order: ID, x against extra, x, id gives ID, x, extra, id. A missing side has no key at
// all instead of a null one, and diff appears only on different items, with type ahead of notnull.
// Types that differ only in case count as same, yet each side keeps its own spelling.
TEST(ColumnarStructure, ColumnItemsInLeftThenRightOrder) {
  const std::vector<StructureCase> cases = {
      {"identical lists",
       {{"id", "INTEGER", true}, {"name", "VARCHAR", false}},
       {{"id", "INTEGER", true}, {"name", "VARCHAR", false}},
       {{{"name", "id"}, {"status", "same"}, {"leftDef", def("id", "INTEGER", true)}, {"rightDef", def("id", "INTEGER", true)}},
        {{"name", "name"}, {"status", "same"}, {"leftDef", def("name", "VARCHAR")}, {"rightDef", def("name", "VARCHAR")}}},
       false},
      {"type text compared without ASCII case",
       {{"n", "INTEGER", false}}, {{"n", "integer", false}},
       {{{"name", "n"}, {"status", "same"}, {"leftDef", def("n", "INTEGER")}, {"rightDef", def("n", "integer")}}},
       false},
      {"type and not-null both differ",
       {{"n", "INTEGER", true}}, {{"n", "BIGINT", false}},
       {{{"name", "n"}, {"status", "different"}, {"leftDef", def("n", "INTEGER", true)},
         {"rightDef", def("n", "BIGINT")}, {"diff", {"type", "notnull"}}}},
       true},
      {"only not-null differs",
       {{"n", "INTEGER", false}}, {{"n", "INTEGER", true}},
       {{{"name", "n"}, {"status", "different"}, {"leftDef", def("n", "INTEGER")},
         {"rightDef", def("n", "INTEGER", true)}, {"diff", {"notnull"}}}},
       true},
      {"names match exactly, right-only columns come last",
       {{"ID", "INTEGER", false}, {"x", "VARCHAR", false}},
       {{"extra", "DATE", false}, {"x", "VARCHAR", false}, {"id", "INTEGER", false}},
       {{{"name", "ID"}, {"status", "leftOnly"}, {"leftDef", def("ID", "INTEGER")}},
        {{"name", "x"}, {"status", "same"}, {"leftDef", def("x", "VARCHAR")}, {"rightDef", def("x", "VARCHAR")}},
        {{"name", "extra"}, {"status", "rightOnly"}, {"rightDef", def("extra", "DATE")}},
        {{"name", "id"}, {"status", "rightOnly"}, {"rightDef", def("id", "INTEGER")}}},
       true},
      {"column order plays no part",
       {{"a", "INTEGER", false}, {"b", "INTEGER", false}}, {{"b", "INTEGER", false}, {"a", "INTEGER", false}},
       {{{"name", "a"}, {"status", "same"}, {"leftDef", def("a", "INTEGER")}, {"rightDef", def("a", "INTEGER")}},
        {{"name", "b"}, {"status", "same"}, {"leftDef", def("b", "INTEGER")}, {"rightDef", def("b", "INTEGER")}}},
       false},
      {"a table without columns against one with columns",
       {}, {{"a", "INTEGER", false}},
       {{{"name", "a"}, {"status", "rightOnly"}, {"rightDef", def("a", "INTEGER")}}},
       true},
      {"two tables without columns", {}, {}, Json::array(), false},
  };
  for (const StructureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is only passed through to the result: each case must give the same columns and the
    // same verdict with either value.
    for (bool crossType : {false, true}) {
      const Json result = compareColumnLists(tableOf(c.left), tableOf(c.right), crossType);
      EXPECT_EQ(result, (Json{{"crossType", crossType},
                              {"columns", c.columns},
                              {"objects", Json::array()},
                              {"primaryKey", {{"left", Json::array()}, {"right", Json::array()}}},
                              {"sql", {{"left", nullptr}, {"right", nullptr}}},
                              {"sqlDiffers", false},
                              {"differs", c.differs}}))
          << result.dump(1);
    }
  }
}

TEST(ColumnarStructure, FindsTablesOfTheSessionByExactName) {
  testing::TempFolder folder;
  testing::FixtureWriter writer;
  const std::string csv = folder.file("l.csv");
  const std::string parquet = folder.file("r.parquet");
  writer.csv(csv, "SELECT 1 AS a");
  // DuckDB's CSV reader detects whole numbers as BIGINT, whereas a bare 1 is an INTEGER. The cast
  // gives both files the same type, so differs is false below.
  writer.parquet(parquet, "SELECT 1::BIGINT AS a");
  ColumnarSession session(testing::runtimeBinding());
  ASSERT_EQ(openColumnar(session, csv, parquet)["kind"], "ok");

  const Json found = compareColumns(session, "data", "data");
  EXPECT_EQ(found["crossType"], true);
  EXPECT_EQ(found["differs"], false);
  // Wrong case on one side, an unknown name on the other, and empty names: a single side that is
  // not found is enough for null.
  const std::vector<std::pair<std::string, std::string>> missing = {{"Data", "data"}, {"data", "x"}, {"", ""}};
  for (const auto& [left, right] : missing) EXPECT_EQ(compareColumns(session, left, right), Json(nullptr));
  closeSession(session);
  // The names found before the close now give null, so a closed session is answered like an
  // unknown table.
  EXPECT_EQ(compareColumns(session, "data", "data"), Json(nullptr));
}

}  // namespace
}  // namespace zt::columnar
