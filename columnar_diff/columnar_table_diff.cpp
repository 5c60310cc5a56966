#include "columnar_diff/columnar_table_diff.h"

#include <chrono>
#include <cstddef>

namespace zt::columnar {

namespace {

constexpr std::int64_t kDefaultPageLimit = 200;
constexpr std::int64_t kMaximumPageLimit = 2000;

std::int32_t columnPosition(const ColumnarTable& table, const std::string& name) {
  for (std::size_t index = 0; index < table.columns.size(); ++index)
    if (table.columns[index].name == name) return static_cast<std::int32_t>(index);
  return -1;
}

void buildPlan(ColumnarDiffState& diff, const ColumnarTable& left, const ColumnarTable& right) {
  diff.diffColumns.clear();
  diff.leftPositions.clear();
  diff.rightPositions.clear();
  for (std::size_t index = 0; index < left.columns.size(); ++index) {
    diff.diffColumns.push_back(left.columns[index].name);
    diff.leftPositions.push_back(static_cast<std::int32_t>(index));
    diff.rightPositions.push_back(columnPosition(right, left.columns[index].name));
  }
  for (std::size_t index = 0; index < right.columns.size(); ++index) {
    if (columnPosition(left, right.columns[index].name) >= 0) continue;
    diff.diffColumns.push_back(right.columns[index].name);
    diff.leftPositions.push_back(-1);
    diff.rightPositions.push_back(static_cast<std::int32_t>(index));
  }
}

std::string changeCondition(const ColumnarDiffState& diff) {
  std::string condition;
  for (std::size_t index = 0; index < diff.diffColumns.size(); ++index) {
    const std::string quoted = quoteIdentifier(diff.diffColumns[index]);
    if (!condition.empty()) condition += " OR ";
    if (diff.leftPositions[index] < 0)
      condition += "r." + quoted + " IS NOT NULL";
    else if (diff.rightPositions[index] < 0)
      condition += "l." + quoted + " IS NOT NULL";
    else
      condition += "CAST(l." + quoted + " AS VARCHAR) IS DISTINCT FROM CAST(r." + quoted + " AS VARCHAR)";
  }
  return condition.empty() ? "FALSE" : condition;
}

Json errorResult(const std::string& message) { return Json{{"error", message}}; }

struct PageFilter {
  const char* whereText;
  std::int64_t totalFiltered;
};

PageFilter pageFilter(const ColumnarDiffState& diff, const std::string& filter) {
  if (filter == "diffOnly" || filter == "diff")
    return {" WHERE d.status != 'same'", diff.changed + diff.leftOnly + diff.rightOnly};
  if (filter == "changed") return {" WHERE d.status = 'changed'", diff.changed};
  if (filter == "leftOnly") return {" WHERE d.status = 'leftOnly'", diff.leftOnly};
  if (filter == "rightOnly") return {" WHERE d.status = 'rightOnly'", diff.rightOnly};
  if (filter == "same") return {" WHERE d.status = 'same'", diff.same};
  return {"", diff.same + diff.changed + diff.leftOnly + diff.rightOnly};
}

}  // namespace

Json compareTables(ColumnarSession& session, const std::string& leftName, const std::string& rightName) {
  if (!session.isOpen()) return errorResult("No DuckDB/Parquet/CSV session opened.");
  ColumnarDiffState& diff = session.diff;
  // Whatever happens below, the rows of an earlier compare no longer match the plan.
  diff.diffActive = false;
  const ColumnarTable* left = findTable(session, ColumnarSide::Left, leftName);
  const ColumnarTable* right = findTable(session, ColumnarSide::Right, rightName);
  if (!left || !right) return errorResult("Table not found.");

  const auto start = std::chrono::steady_clock::now();
  diff.leftTable = leftName;
  diff.rightTable = rightName;
  buildPlan(diff, *left, *right);

  std::string errorText;
  if (!session.run("CREATE OR REPLACE TEMP TABLE __zt_l AS SELECT row_number() OVER () AS __rn, * FROM " + left->source,
                   nullptr, errorText))
    return errorResult(errorText);
  if (!session.run("CREATE OR REPLACE TEMP TABLE __zt_r AS SELECT row_number() OVER () AS __rn, * FROM " + right->source,
                   nullptr, errorText))
    return errorResult(errorText);
  // Every row position once, in order: numbered by the position, classified by which side
  // has a row and whether any planned column's text differs.
  const std::string classify =
      "CREATE OR REPLACE TEMP TABLE __zt_diff AS SELECT"
      "   row_number() OVER (ORDER BY COALESCE(l.__rn, r.__rn)) AS seq,"
      "   CASE"
      "     WHEN l.__rn IS NULL THEN 'rightOnly'"
      "     WHEN r.__rn IS NULL THEN 'leftOnly'"
      "     WHEN (" + changeCondition(diff) + ") THEN 'changed'"
      "     ELSE 'same'"
      "   END AS status,"
      "   l.__rn AS l_rn,"
      "   r.__rn AS r_rn"
      " FROM __zt_l l FULL OUTER JOIN __zt_r r ON l.__rn = r.__rn";
  if (!session.run(classify, nullptr, errorText)) return errorResult(errorText);

  diff.same = diff.changed = diff.leftOnly = diff.rightOnly = 0;
  {
    DuckDbResult result(session.binding);
    if (!session.run("SELECT status, COUNT(*) FROM __zt_diff GROUP BY status", &result, errorText))
      return errorResult(errorText);
    const DuckDbIndex rows = result.rowCount();
    for (DuckDbIndex row = 0; row < rows; ++row) {
      const std::string status = session.binding.cellText(result, 0, row);
      const std::int64_t count = session.binding.cellInteger(result, 1, row);
      if (status == "same") diff.same = count;
      else if (status == "changed") diff.changed = count;
      else if (status == "leftOnly") diff.leftOnly = count;
      else if (status == "rightOnly") diff.rightOnly = count;
    }
  }
  diff.diffActive = true;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  return Json{{"leftTable", leftName},
              {"rightTable", rightName},
              {"columns", diff.diffColumns},
              {"primaryKey", Json::array()},
              {"totalRows", diff.same + diff.changed + diff.leftOnly + diff.rightOnly},
              {"counts",
               {{"same", diff.same}, {"changed", diff.changed}, {"leftOnly", diff.leftOnly}, {"rightOnly", diff.rightOnly}}},
              {"elapsedMs", static_cast<std::int64_t>(elapsed.count())}};
}

Json pageRows(const ColumnarSession& session, std::int64_t offset, std::int64_t limit, const std::string& filter) {
  const ColumnarDiffState& diff = session.diff;
  if (!session.isOpen() || !diff.diffActive) return errorResult("No active DuckDB table diff.");
  if (offset < 0) offset = 0;
  if (limit <= 0) limit = kDefaultPageLimit;
  if (limit > kMaximumPageLimit) limit = kMaximumPageLimit;
  const PageFilter selected = pageFilter(diff, filter);

  std::string sql = "SELECT d.seq, d.status, d.l_rn, d.r_rn";
  for (std::size_t index = 0; index < diff.diffColumns.size(); ++index) {
    const std::string quoted = quoteIdentifier(diff.diffColumns[index]);
    sql += diff.leftPositions[index] < 0 ? ", NULL" : ", CAST(l." + quoted + " AS VARCHAR)";
    sql += diff.rightPositions[index] < 0 ? ", NULL" : ", CAST(r." + quoted + " AS VARCHAR)";
  }
  sql += " FROM __zt_diff d";
  sql += " LEFT JOIN __zt_l l ON d.l_rn = l.__rn";
  sql += " LEFT JOIN __zt_r r ON d.r_rn = r.__rn";
  sql += selected.whereText;
  sql += " ORDER BY d.seq LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);

  DuckDbResult result(session.binding);
  std::string errorText;
  if (!session.run(sql, &result, errorText)) return errorResult(errorText);

  const DuckDbBinding& binding = session.binding;
  const std::size_t columnCount = diff.diffColumns.size();
  Json rows = Json::array();
  const DuckDbIndex rowCount = result.rowCount();
  for (DuckDbIndex row = 0; row < rowCount; ++row) {
    const std::string status = binding.cellText(result, 1, row);
    const bool hasLeft = !binding.api().valueIsNull(result.record(), 2, row);
    const bool hasRight = !binding.api().valueIsNull(result.record(), 3, row);
    Json leftValues = Json::array();
    Json rightValues = Json::array();
    Json changedColumns = Json::array();
    for (std::size_t column = 0; column < columnCount; ++column) {
      Json leftValue = hasLeft ? binding.cellValue(result, 4 + 2 * column, row) : Json(nullptr);
      Json rightValue = hasRight ? binding.cellValue(result, 5 + 2 * column, row) : Json(nullptr);
      if (status == "changed" && leftValue != rightValue) changedColumns.push_back(column);
      leftValues.push_back(std::move(leftValue));
      rightValues.push_back(std::move(rightValue));
    }
    rows.push_back({{"seq", binding.cellInteger(result, 0, row)},
                    {"status", status},
                    {"diffCols", std::move(changedColumns)},
                    {"left", hasLeft ? std::move(leftValues) : Json(nullptr)},
                    {"right", hasRight ? std::move(rightValues) : Json(nullptr)}});
  }
  return Json{{"offset", offset},          {"limit", limit},     {"filter", filter},
              {"totalFiltered", selected.totalFiltered}, {"columns", diff.diffColumns}, {"rows", std::move(rows)}};
}

}  // namespace zt::columnar
