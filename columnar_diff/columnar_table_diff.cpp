#include "columnar_diff/columnar_table_diff.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "columnar_diff/columnar_key.h"
#include "columnar_diff/space_shortage.h"
#include "text/ascii_case.h"
#include "text/sql_quoting.h"


namespace zt::columnar {

namespace {

constexpr std::int64_t kDefaultPageLimit = 200;
constexpr std::int64_t kMaximumPageLimit = 2000;

std::int32_t columnPosition(const ColumnarTable& table, const std::string& name) {
  for (std::size_t index = 0; index < table.columns.size(); ++index)
    if (table.columns[index].name == name) return static_cast<std::int32_t>(index);
  return -1;
}

const ColumnarColumn* findColumn(const ColumnarTable& table, const std::string& name) {
  const std::int32_t position = columnPosition(table, name);
  return position < 0 ? nullptr : &table.columns[static_cast<std::size_t>(position)];
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// DuckDB's numeric types, whatever their precision: "DECIMAL(18,3)" is numeric, "INTERVAL" not.
bool numericType(const std::string& type) {
  const std::string base = text::lowerAscii(type.substr(0, type.find('(')));
  static constexpr const char* kNumeric[] = {"tinyint",  "smallint", "integer", "bigint",  "hugeint",
                                             "utinyint", "usmallint", "uinteger", "ubigint", "uhugeint",
                                             "float",    "double",   "real",    "decimal", "numeric"};
  for (const char* name : kNumeric)
    if (base == name) return true;
  return false;
}

bool integerType(const std::string& type) {
  const std::string base = text::lowerAscii(type);
  return numericType(base) && base.find("int") != std::string::npos;
}

// Left columns in their order, then the right-only ones; each with the reason it is or is
// not compared.
void buildPlan(ColumnarDiffState& diff, const ColumnarTable& left, const ColumnarTable& right,
               const TableCompareOptions& options) {
  diff.diffColumns.clear();
  diff.leftPositions.clear();
  diff.rightPositions.clear();
  diff.columnRoles.clear();
  diff.tolerant.clear();
  diff.integerType.clear();
  diff.tolerance = options.numericTolerance;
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
  for (std::size_t index = 0; index < diff.diffColumns.size(); ++index) {
    const std::string& name = diff.diffColumns[index];
    const bool shared = diff.leftPositions[index] >= 0 && diff.rightPositions[index] >= 0;
    const char* role = "compared";
    if (contains(diff.keyColumns, name)) role = "key";
    else if (contains(options.ignoreColumns, name)) role = "ignored";
    else if (!shared && options.sharedColumnsOnly) role = "oneSided";
    diff.columnRoles.push_back(role);
    const std::string leftType = shared ? findColumn(left, name)->type : "";
    const std::string rightType = shared ? findColumn(right, name)->type : "";
    // Integers are compared as integers: as doubles with the rounding allowance 20-digit ids,
    // or 10^12 and 10^12 + 1, would pass; less than one apart, they are the same integer.
    const bool integers = integerType(leftType) && integerType(rightType);
    const bool exactIntegers = integers && options.numericTolerance < 1;
    diff.tolerant.push_back(shared && options.numericTolerance > 0 && numericType(leftType) &&
                            numericType(rightType) && !exactIntegers);
    const bool unsignedHuge = text::lowerAscii(leftType) == "uhugeint" || text::lowerAscii(rightType) == "uhugeint";
    diff.integerType.push_back(!diff.tolerant.back() || !integers ? "" : unsignedHuge ? "UHUGEINT" : "HUGEINT");
  }
}

// The rounding of the subtraction itself is not a difference: 1.01 - 1.00 is a little over
// 0.01 in binary, yet within a tolerance of 0.01.
constexpr const char* kRoundingAllowance = "1e-12";
constexpr double kRoundingAllowanceValue = 1e-12;

std::string sqlNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The greatest integer within the tolerance, as SQL: every double of 2^53 or more is an
// integer, which "%.0f" writes out exactly; beyond HUGEINT it stays a double.
std::string integerTolerance(double tolerance) {
  if (tolerance >= 1.7e38) return sqlNumber(tolerance);
  char text[48];
  std::snprintf(text, sizeof text, "%.0f", std::floor(tolerance));
  return std::string(text) + "::HUGEINT";
}

std::string changeCondition(const ColumnarDiffState& diff) {
  std::string condition;
  for (std::size_t index = 0; index < diff.diffColumns.size(); ++index) {
    if (diff.columnRoles[index] != "compared") continue;
    const std::string quoted = text::quoteIdentifier(diff.diffColumns[index]);
    if (!condition.empty()) condition += " OR ";
    if (diff.leftPositions[index] < 0) {
      condition += "r." + quoted + " IS NOT NULL";
    } else if (diff.rightPositions[index] < 0) {
      condition += "l." + quoted + " IS NOT NULL";
    } else if (!diff.integerType[index].empty()) {
      // greatest - least cannot go below zero; TRY turns an overflow, or a negative value
      // cast to UHUGEINT, into NULL: a difference, since such values are far apart.
      const std::string leftNumber = "CAST(l." + quoted + " AS " + diff.integerType[index] + ")";
      const std::string rightNumber = "CAST(r." + quoted + " AS " + diff.integerType[index] + ")";
      condition += "NOT COALESCE(l." + quoted + " IS NOT DISTINCT FROM r." + quoted + " OR TRY(greatest(" + leftNumber +
                   ", " + rightNumber + ") - least(" + leftNumber + ", " + rightNumber + ")) <= " +
                   integerTolerance(diff.tolerance) + ", FALSE)";
    } else if (diff.tolerant[index]) {
      const std::string leftNumber = "CAST(l." + quoted + " AS DOUBLE)";
      const std::string rightNumber = "CAST(r." + quoted + " AS DOUBLE)";
      // NULL against a number is a difference, which the bare comparison would leave NULL.
      condition += "NOT COALESCE(l." + quoted + " IS NOT DISTINCT FROM r." + quoted + " OR abs(" + leftNumber + " - " +
                   rightNumber + ") <= " + sqlNumber(diff.tolerance) + " + " + kRoundingAllowance +
                   " * greatest(abs(" + leftNumber + "), abs(" + rightNumber + ")), FALSE)";
    } else {
      condition += "CAST(l." + quoted + " AS VARCHAR) IS DISTINCT FROM CAST(r." + quoted + " AS VARCHAR)";
    }
  }
  return condition.empty() ? "FALSE" : condition;
}

// One key column as both sides can compare it: natively when the types agree, else as text
// (a CSV side may read as BIGINT what a Parquet side stores as VARCHAR).
std::string keyValue(const std::string& alias, const std::string& name, bool asText) {
  const std::string reference = alias + "." + text::quoteIdentifier(name);
  return asText ? "CAST(" + reference + " AS VARCHAR)" : reference;
}

Json errorResult(const std::string& message) { return Json{{"error", message}}; }

// Where a filter's pages come from, each a range of rowids DuckDB finds without reading the
// rest: every pair in __zt_diff (a pair's rowid is its position), the differences in
// __zt_changes in position order, and in __zt_by_status grouped by status (changed, leftOnly,
// rightOnly) so each status is a range. Equal rows are placed by the differences between them.
struct PageFilter {
  const char* table;
  const char* position;  // the column holding a row's position
  std::int64_t firstRow;  // rowid of the filter's first row
  std::int64_t totalFiltered;
  bool sameOnly = false;
};

PageFilter pageFilter(const ColumnarDiffState& diff, const std::string& filter) {
  if (filter == "diffOnly" || filter == "diff")
    return {"__zt_changes", "position", 0, diff.changed + diff.leftOnly + diff.rightOnly};
  if (filter == "changed") return {"__zt_by_status", "position", 0, diff.changed};
  if (filter == "leftOnly") return {"__zt_by_status", "position", diff.changed, diff.leftOnly};
  if (filter == "rightOnly") return {"__zt_by_status", "position", diff.changed + diff.leftOnly, diff.rightOnly};
  if (filter == "same") return {"__zt_diff", "rowid", 0, diff.same, true};
  return {"__zt_diff", "rowid", 0, diff.same + diff.changed + diff.leftOnly + diff.rightOnly};
}

// The page's rows of `selected` as a statement, or false with `error` set. The k-th equal
// row (from 0) sits at position k + the number of differences before it, and a difference
// with d equal rows before it (its position less its rank) comes before every equal row
// from the d-th on.
bool pagePositionsSql(const ColumnarSession& session, const PageFilter& selected, std::int64_t offset, std::int64_t limit,
                      std::string& sql, std::string& error) {
  std::int64_t first = selected.firstRow + offset;
  std::int64_t last = selected.firstRow + std::min(offset + limit, selected.totalFiltered) - 1;
  if (selected.sameOnly) {
    DuckDbResult result(session.binding);
    if (!session.run("SELECT COUNT(*) FILTER (WHERE position - rowid <= " + std::to_string(first) +
                         "), COUNT(*) FILTER (WHERE position - rowid <= " + std::to_string(last) + ") FROM __zt_changes",
                     &result, error))
      return false;
    first += session.binding.cellInteger(result, 0, 0);
    last += session.binding.cellInteger(result, 1, 0);
  }
  sql = std::string("SELECT ") + selected.position + ", status, l_rn, r_rn FROM " + selected.table + " WHERE rowid BETWEEN " +
        std::to_string(first) + " AND " + std::to_string(last) + (selected.sameOnly ? " AND status = 'same'" : "") +
        " ORDER BY rowid";
  return true;
}

// The page's twin of the tolerant SQL test, on the values' text.
bool withinTolerance(const Json& left, const Json& right, double tolerance) {
  if (left.is_null() || right.is_null()) return left == right;
  const double leftNumber = std::strtod(left.get_ref<const std::string&>().c_str(), nullptr);
  const double rightNumber = std::strtod(right.get_ref<const std::string&>().c_str(), nullptr);
  return std::fabs(leftNumber - rightNumber) <=
         tolerance + kRoundingAllowanceValue * std::max(std::fabs(leftNumber), std::fabs(rightNumber));
}

// An integer's text as sign and magnitude; nothing when it is not one or needs more than 128 bits.
struct WideInteger {
  bool negative = false;
  unsigned __int128 magnitude = 0;
};
std::optional<WideInteger> parseInteger(const std::string& text) {
  WideInteger value;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) value.negative = text[at++] == '-';
  if (at == text.size()) return std::nullopt;
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(text[at] - '0');
    if (value.magnitude > (kMax - digit) / 10) return std::nullopt;
    value.magnitude = value.magnitude * 10 + digit;
  }
  return value;
}

// The page's twin of the SQL test of integer columns: exact, on the values' text.
bool withinIntegerTolerance(const Json& left, const Json& right, double tolerance) {
  if (left.is_null() || right.is_null()) return left == right;
  const std::optional<WideInteger> a = parseInteger(left.get_ref<const std::string&>());
  const std::optional<WideInteger> b = parseInteger(right.get_ref<const std::string&>());
  if (!a || !b) return withinTolerance(left, right, tolerance);
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  unsigned __int128 distance = 0;
  if (a->negative == b->negative) {
    distance = a->magnitude > b->magnitude ? a->magnitude - b->magnitude : b->magnitude - a->magnitude;
  } else {
    if (a->magnitude > kMax - b->magnitude) return false;
    distance = a->magnitude + b->magnitude;
  }
  if (tolerance >= 3.4e38) return true;
  return distance <= static_cast<unsigned __int128>(std::floor(tolerance));
}

// Text of the planned columns for some rows of one scratch table, keyed by row number;
// a column the table lacks reads as null.
class SideValues {
 public:
  void add(std::int64_t rowNumber, Json values) { byRow.emplace(rowNumber, std::move(values)); }
  const Json* find(std::int64_t rowNumber) const {
    auto found = byRow.find(rowNumber);
    return found == byRow.end() ? nullptr : &found->second;
  }

 private:
  std::unordered_map<std::int64_t, Json> byRow;
};

bool readSideValues(const ColumnarSession& session, const ColumnarRowSource& source, const char* alias,
                    const ColumnarDiffState& diff, const std::vector<std::int32_t>& sidePositions,
                    const std::vector<std::int64_t>& rowNumbers, SideValues& values, std::string& error) {
  if (rowNumbers.empty()) return true;
  const std::string prefix = std::string(alias) + ".";
  const std::string position = prefix + source.positionColumn;
  std::string sql = "SELECT " + position;
  std::vector<std::size_t> selectedColumns;
  for (std::size_t index = 0; index < diff.diffColumns.size(); ++index) {
    if (sidePositions[index] < 0) continue;
    sql += ", CAST(" + prefix + text::quoteIdentifier(diff.diffColumns[index]) + " AS VARCHAR)";
    selectedColumns.push_back(index);
  }
  // The range lets DuckDB skip the row groups outside the page; the list picks the rows.
  const auto [lowest, highest] = std::minmax_element(rowNumbers.begin(), rowNumbers.end());
  sql += " FROM " + source.rows + " " + alias + " WHERE " + position + " BETWEEN " + std::to_string(*lowest) + " AND " +
         std::to_string(*highest) + " AND " + position + " IN (";
  for (std::size_t index = 0; index < rowNumbers.size(); ++index) {
    if (index > 0) sql += ", ";
    sql += std::to_string(rowNumbers[index]);
  }
  sql += ")";

  const DuckDbBinding& binding = session.binding;
  DuckDbResult result(binding);
  if (!session.run(sql, &result, error)) return false;
  const DuckDbIndex rowCount = result.rowCount();
  for (DuckDbIndex row = 0; row < rowCount; ++row) {
    Json rowValues(Json::value_t::array);
    for (std::size_t index = 0; index < diff.diffColumns.size(); ++index) rowValues.push_back(nullptr);
    for (std::size_t selected = 0; selected < selectedColumns.size(); ++selected)
      rowValues[selectedColumns[selected]] = binding.cellValue(result, 1 + selected, row);
    values.add(binding.cellInteger(result, 0, row), std::move(rowValues));
  }
  return true;
}

// A failed compare keeps none of its rows.
void dropScratchTables(const ColumnarSession& session) {
  std::string ignored;
  session.run("DROP TABLE IF EXISTS __zt_by_status; DROP TABLE IF EXISTS __zt_changes; DROP TABLE IF EXISTS __zt_diff;"
              " DROP TABLE IF EXISTS __zt_l; DROP TABLE IF EXISTS __zt_r",
              nullptr, ignored);
}

// True when the session's proposal for this pair checked exactly these columns, on every
// row of both sides, for uniqueness. A declared primary key was checked on one side only.
bool provenUnique(const ColumnarSession& session, const std::string& leftName, const std::string& rightName,
                  const std::vector<std::string>& keyColumns) {
  auto found = session.keyProposals.find({leftName, rightName});
  return found != session.keyProposals.end() && found->second.is_object() && found->second["rule"] == "unique" &&
         found->second["columns"] == Json(keyColumns);
}

// After the rows were paired by a key found unique on the other side: false, with `error`
// naming a duplicated value, when it is not unique on `side`. There a row of a key both
// sides hold is in one pair, so a repeated one shows as more pairs with a row of the other
// side than it has rows; a key on this side only is checked among its unpaired rows alone.
// This replaces grouping every row of the side by the key.
bool pairedKeysUnique(const ColumnarSession& session, const ColumnarDiffState& diff, ColumnarSide side,
                      std::string& error) {
  const bool left = side == ColumnarSide::Left;
  const ColumnarRowSource& rows = left ? diff.leftRows : diff.rightRows;
  const ColumnarRowSource& otherRows = left ? diff.rightRows : diff.leftRows;
  const char* sideName = left ? "left" : "right";
  DuckDbResult result(session.binding);
  if (!session.run(std::string("SELECT CAST((SELECT COUNT(*) FROM ") + otherRows.rows + ") = COUNT(" +
                       (left ? "r_rn" : "l_rn") + ") AS INTEGER) FROM __zt_diff",
                   &result, error) ||
      result.rowCount() == 0)
    return false;
  if (session.binding.cellInteger(result, 0, 0) != 1) {
    // The full check finds the value to name.
    if (!checkKeyUnique(session, rows.rows, sideName, diff.keyColumns, error)) return false;
    error = std::string("The key is not unique on the ") + sideName + " side.";
    return false;
  }
  if ((left ? diff.leftOnly : diff.rightOnly) == 0) return true;
  const std::string unpaired = "(SELECT * FROM " + rows.rows + " WHERE " + rows.positionColumn + " IN (SELECT " +
                               (left ? "l_rn" : "r_rn") + " FROM __zt_by_status WHERE status = '" +
                               (left ? "leftOnly" : "rightOnly") + "'))";
  return checkKeyUnique(session, unpaired, sideName, diff.keyColumns, error);
}

}  // namespace

Json compareTables(ColumnarSession& session, const std::string& leftName, const std::string& rightName,
                   const TableCompareOptions& options, CancelSignal* cancel) {
  if (!session.isOpen()) return errorResult("No DuckDB/Parquet/CSV session opened.");
  ColumnarDiffState& diff = session.diff;
  // Whatever happens below, the rows of an earlier compare no longer match the plan.
  diff.diffActive = false;
  const ColumnarTable* left = findTable(session, ColumnarSide::Left, leftName);
  const ColumnarTable* right = findTable(session, ColumnarSide::Right, rightName);
  if (!left || !right) return errorResult("Table not found.");

  // DuckDB would rename such a column in the scratch table, and the plan would then read the
  // row numbers in its place: a silent wrong result.
  for (const ColumnarTable* table : {left, right})
    for (const ColumnarColumn& column : table->columns)
      if (text::lowerAscii(column.name) == "__rn")
        return errorResult("Cannot compare a table with a column named " + column.name + ".");

  diff.keyColumns = options.keyColumns.value_or(std::vector<std::string>{});
  for (const std::string& key : diff.keyColumns)
    if (!findColumn(*left, key) || !findColumn(*right, key))
      return errorResult("The key column " + key + " is not on both sides.");

  const auto start = std::chrono::steady_clock::now();
  diff.leftTable = leftName;
  diff.rightTable = rightName;
  buildPlan(diff, *left, *right, options);

  std::string error;
  // DuckDB forgets an interrupt once the query it stopped is over, so a cancel raised between
  // two statements is caught here, before the next one and after each.
  const auto run = [&](const std::string& sql, DuckDbResult* result) {
    if (CancelSignal::raised(cancel)) return false;
    return session.run(sql, result, error) && !CancelSignal::raised(cancel);
  };
  const auto fail = [&](const std::string& message) {
    dropScratchTables(session);
    return errorResult(CancelSignal::raised(cancel) ? kCancelledMessage
                                                    : explainSpaceShortage("compare " + leftName + " with " + rightName, message));
  };
  const CancelSignal::Interruption interruption =
      CancelSignal::interruptWith(cancel, [&session] { session.database->interrupt(); });
  // Rows paired by key are read where they are when both sources can find a row by its
  // position; otherwise each side is copied once, numbered.
  const bool keyed = !diff.keyColumns.empty();
  const bool inPlace = keyed && !left->positioned.empty() && !right->positioned.empty();
  if (inPlace) {
    diff.leftRows = {left->positioned, left->positionColumn};
    diff.rightRows = {right->positioned, right->positionColumn};
  } else {
    diff.leftRows = {"__zt_l", "__rn"};
    diff.rightRows = {"__zt_r", "__rn"};
    if (!run("CREATE OR REPLACE TEMP TABLE __zt_l AS SELECT row_number() OVER () AS __rn, * FROM " + left->source, nullptr))
      return fail(error);
    if (!run("CREATE OR REPLACE TEMP TABLE __zt_r AS SELECT row_number() OVER () AS __rn, * FROM " + right->source, nullptr))
      return fail(error);
  }
  const std::string leftRow = "l." + diff.leftRows.positionColumn;
  const std::string rightRow = "r." + diff.rightRows.positionColumn;

  // Without a key, every row position once, in position order.
  std::string order = "COALESCE(l.__rn, r.__rn)";
  std::string joinCondition = "l.__rn = r.__rn";
  // A key repeated on both sides would multiply its rows into every combination and one
  // repeated on a side would pair a row twice: the key must be unique on both, checked in
  // full on the side with fewer rows, which bounds the pairs by the rows of both, and
  // through the pairs on the other. The proposal's check covers both.
  const bool proven = keyed && provenUnique(session, leftName, rightName, diff.keyColumns);
  const ColumnarSide checkedFirst = left->rowCount <= right->rowCount ? ColumnarSide::Left : ColumnarSide::Right;
  const ColumnarSide checkedAfter = checkedFirst == ColumnarSide::Left ? ColumnarSide::Right : ColumnarSide::Left;
  if (keyed && !proven) {
    const bool leftFirst = checkedFirst == ColumnarSide::Left;
    if (!checkKeyUnique(session, leftFirst ? diff.leftRows.rows : diff.rightRows.rows, leftFirst ? "left" : "right",
                        diff.keyColumns, error))
      return fail(error);
  }
  if (keyed) {
    // Rows pair by equal keys (NULL never equals, so NULL keys stay one-sided); positions
    // follow the key, NULL keys last in row order.
    joinCondition.clear();
    order.clear();
    for (const std::string& key : diff.keyColumns) {
      const bool asText = text::lowerAscii(findColumn(*left, key)->type) != text::lowerAscii(findColumn(*right, key)->type);
      if (!joinCondition.empty()) {
        joinCondition += " AND ";
        order += ", ";
      }
      joinCondition += keyValue("l", key, asText) + " = " + keyValue("r", key, asText);
      order += "COALESCE(" + keyValue("l", key, asText) + ", " + keyValue("r", key, asText) + ") NULLS LAST";
    }
    order += ", " + leftRow + " NULLS LAST, " + rightRow;
  }
  // Classified by which side has a row and whether any compared column differs, stored in
  // page order: a pair's position is its rowid, so a page is a range DuckDB finds without
  // reading the rest, and no window numbers the rows.
  const std::string classify =
      "CREATE OR REPLACE TEMP TABLE __zt_diff AS SELECT"
      "   CASE"
      "     WHEN " + leftRow + " IS NULL THEN 'rightOnly'"
      "     WHEN " + rightRow + " IS NULL THEN 'leftOnly'"
      "     WHEN (" + changeCondition(diff) + ") THEN 'changed'"
      "     ELSE 'same'"
      "   END AS status,"
      "   " + leftRow + " AS l_rn,"
      "   " + rightRow + " AS r_rn"
      " FROM " + diff.leftRows.rows + " l FULL OUTER JOIN " + diff.rightRows.rows + " r ON " + joinCondition +
      " ORDER BY " + order;
  if (!run(classify, nullptr)) return fail(error);
  // The differences alone, in the same order and by status, for the filtered pages and the
  // counts.
  if (!run("CREATE OR REPLACE TEMP TABLE __zt_changes AS SELECT rowid AS position, status, l_rn, r_rn FROM __zt_diff"
           " WHERE status <> 'same' ORDER BY rowid",
           nullptr) ||
      !run("CREATE OR REPLACE TEMP TABLE __zt_by_status AS SELECT * FROM __zt_changes ORDER BY status, position", nullptr))
    return fail(error);

  diff.same = diff.changed = diff.leftOnly = diff.rightOnly = 0;
  {
    DuckDbResult result(session.binding);
    if (!run("SELECT 'all', COUNT(*) FROM __zt_diff UNION ALL SELECT status, COUNT(*) FROM __zt_changes GROUP BY status",
             &result))
      return fail(error);
    const DuckDbIndex rows = result.rowCount();
    for (DuckDbIndex row = 0; row < rows; ++row) {
      const std::string status = session.binding.cellText(result, 0, row);
      const std::int64_t count = session.binding.cellInteger(result, 1, row);
      if (status == "all") diff.same += count;
      else if (status == "changed") diff.changed = count;
      else if (status == "leftOnly") diff.leftOnly = count;
      else if (status == "rightOnly") diff.rightOnly = count;
    }
    diff.same -= diff.changed + diff.leftOnly + diff.rightOnly;
  }
  if (keyed && !proven && !pairedKeysUnique(session, diff, checkedAfter, error)) return fail(error);
  diff.diffActive = true;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  Json summary = {{"leftTable", leftName},
                  {"rightTable", rightName},
                  {"columns", diff.diffColumns},
                  {"primaryKey", diff.keyColumns},
                  {"totalRows", diff.same + diff.changed + diff.leftOnly + diff.rightOnly},
                  {"counts",
                   {{"same", diff.same}, {"changed", diff.changed}, {"leftOnly", diff.leftOnly}, {"rightOnly", diff.rightOnly}}},
                  {"elapsedMs", static_cast<std::int64_t>(elapsed.count())}};
  if (!options.keyColumns) summary["keyProposal"] = proposeKey(session, *left, *right, cancel);
  if (CancelSignal::raised(cancel)) {
    diff.diffActive = false;
    return fail(kCancelledMessage);
  }
  if (options.keyColumns || !options.comparesEverything()) summary["columnRoles"] = diff.columnRoles;
  return summary;
}

Json pageRows(const ColumnarSession& session, std::int64_t offset, std::int64_t limit, const std::string& filter) {
  const ColumnarDiffState& diff = session.diff;
  if (!session.isOpen() || !diff.diffActive) return errorResult("No active DuckDB table diff.");
  if (offset < 0) offset = 0;
  if (limit <= 0) limit = kDefaultPageLimit;
  if (limit > kMaximumPageLimit) limit = kMaximumPageLimit;
  const PageFilter selected = pageFilter(diff, filter);
  const DuckDbBinding& binding = session.binding;
  std::string error;

  // The page's positions first, then the values of just those rows: joining the whole
  // scratch tables ahead of the LIMIT would read every row of both sides for each page.
  std::string positionsSql;
  if (offset < selected.totalFiltered && !pagePositionsSql(session, selected, offset, limit, positionsSql, error))
    return errorResult(error);

  struct Position {
    std::int64_t seq;
    std::string status;
    std::optional<std::int64_t> leftRow;
    std::optional<std::int64_t> rightRow;
  };
  std::vector<Position> positions;
  if (!positionsSql.empty()) {
    DuckDbResult result(binding);
    if (!session.run(positionsSql, &result, error)) return errorResult(error);
    const DuckDbIndex rowCount = result.rowCount();
    for (DuckDbIndex row = 0; row < rowCount; ++row) {
      Position position{binding.cellInteger(result, 0, row) + 1, binding.cellText(result, 1, row), {}, {}};
      if (!binding.api().valueIsNull(result.record(), 2, row)) position.leftRow = binding.cellInteger(result, 2, row);
      if (!binding.api().valueIsNull(result.record(), 3, row)) position.rightRow = binding.cellInteger(result, 3, row);
      positions.push_back(std::move(position));
    }
  }

  SideValues leftValues;
  SideValues rightValues;
  std::vector<std::int64_t> leftRows;
  std::vector<std::int64_t> rightRows;
  for (const Position& position : positions) {
    if (position.leftRow) leftRows.push_back(*position.leftRow);
    if (position.rightRow) rightRows.push_back(*position.rightRow);
  }
  if (!readSideValues(session, diff.leftRows, "l", diff, diff.leftPositions, leftRows, leftValues, error) ||
      !readSideValues(session, diff.rightRows, "r", diff, diff.rightPositions, rightRows, rightValues, error))
    return errorResult(error);

  const std::size_t columnCount = diff.diffColumns.size();
  Json rows = Json::array();
  for (const Position& position : positions) {
    const Json* left = position.leftRow ? leftValues.find(*position.leftRow) : nullptr;
    const Json* right = position.rightRow ? rightValues.find(*position.rightRow) : nullptr;
    Json changedColumns = Json::array();
    if (position.status == "changed") {
      for (std::size_t column = 0; column < columnCount; ++column) {
        if (diff.columnRoles[column] != "compared") continue;
        const Json leftValue = left ? (*left)[column] : Json(nullptr);
        const Json rightValue = right ? (*right)[column] : Json(nullptr);
        const bool differs = !diff.integerType[column].empty() ? !withinIntegerTolerance(leftValue, rightValue, diff.tolerance)
                             : diff.tolerant[column]           ? !withinTolerance(leftValue, rightValue, diff.tolerance)
                                                               : leftValue != rightValue;
        if (differs)
          changedColumns.push_back(column);
      }
    }
    rows.push_back({{"seq", position.seq},
                    {"status", position.status},
                    {"diffCols", std::move(changedColumns)},
                    {"left", left ? *left : Json(nullptr)},
                    {"right", right ? *right : Json(nullptr)}});
  }
  return Json{{"offset", offset},
              {"limit", limit},
              {"filter", filter},
              {"totalFiltered", selected.totalFiltered},
              {"columns", diff.diffColumns},
              {"rows", std::move(rows)}};
}

}  // namespace zt::columnar
