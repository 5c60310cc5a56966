/*
 * Builds the structure comparison of two tables by matching their columns by name in two passes,
 * first over the left table and then over the right for what remains. The lookup by table name
 * resolves both sides through the session and hands the column lists to the comparison. Column
 * order shapes the output but is never itself a difference.
 */
#include "columnar_diff/columnar_structure.h"

#include "text/ascii_case.h"

namespace zt::columnar {

namespace {

// The default and uniqueness are constants, since ColumnarColumn records neither.
Json definition(const ColumnarColumn& column) {
  return Json{{"name", column.name}, {"type", column.type}, {"notNull", column.notNull}, {"default", nullptr},
              {"unique", false}};
}

// Names match case-sensitively: "ID" against "id" yields one leftOnly and one rightOnly entry. The
// pointer refers into the table's own vector.
const ColumnarColumn* findColumn(const ColumnarTable& table, const std::string& name) {
  for (const ColumnarColumn& column : table.columns)
    if (column.name == name) return &column;
  return nullptr;
}

}  // namespace

Json compareColumnLists(const ColumnarTable& left, const ColumnarTable& right, bool crossType) {
  Json columns = Json::array();
  bool differs = false;
  for (const ColumnarColumn& leftColumn : left.columns) {
    const ColumnarColumn* rightColumn = findColumn(right, leftColumn.name);
    if (!rightColumn) {
      columns.push_back({{"name", leftColumn.name}, {"status", "leftOnly"}, {"leftDef", definition(leftColumn)}});
      differs = true;
      continue;
    }
    Json aspects = Json::array();
    // Precision is part of the type text, so DECIMAL(18,3) against DECIMAL(18,2) differs while
    // BIGINT against bigint does not.
    if (!text::equalsIgnoringAsciiCase(leftColumn.type, rightColumn->type)) aspects.push_back("type");
    if (leftColumn.notNull != rightColumn->notNull) aspects.push_back("notnull");
    Json item = {{"name", leftColumn.name},
                 {"status", aspects.empty() ? "same" : "different"},
                 {"leftDef", definition(leftColumn)},
                 {"rightDef", definition(*rightColumn)}};
    if (!aspects.empty()) {
      item["diff"] = std::move(aspects);
      differs = true;
    }
    columns.push_back(std::move(item));
  }
  for (const ColumnarColumn& rightColumn : right.columns) {
    if (findColumn(left, rightColumn.name)) continue;
    columns.push_back({{"name", rightColumn.name}, {"status", "rightOnly"}, {"rightDef", definition(rightColumn)}});
    differs = true;
  }
  // Only columns feed "differs"; the objects, primary keys and SQL are fixed placeholders here.
  return Json{{"crossType", crossType},
              {"columns", std::move(columns)},
              {"objects", Json::array()},
              {"primaryKey", {{"left", Json::array()}, {"right", Json::array()}}},
              {"sql", {{"left", nullptr}, {"right", nullptr}}},
              {"sqlDiffers", false},
              {"differs", differs}};
}

Json compareColumns(const ColumnarSession& session, const std::string& leftName, const std::string& rightName) {
  const ColumnarTable* left = findTable(session, ColumnarSide::Left, leftName);
  const ColumnarTable* right = findTable(session, ColumnarSide::Right, rightName);
  if (!left || !right) return nullptr;
  return compareColumnLists(*left, *right, session.leftKind != session.rightKind);
}

}  // namespace zt::columnar
