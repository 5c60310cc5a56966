/*
 * Serves one window of a finished comparison as JSON. readPage turns the filter name into an SQL
 * condition, walks the matching diff_rows in seq order, and for each one re-reads the values of
 * both sides through a fetch statement prepared once per side. Without a search SQLite cuts the
 * window; with one, the loop fetches every filtered row, tests its values and cuts the window
 * itself. The column order set by buildRowFetch is what the comparison's column indexes refer to.
 */
#include "sqlite_diff/diff_page.h"

#include <algorithm>

#include "sqlite_diff/cell_json.h"
#include "text/ascii_case.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

constexpr std::int64_t kDefaultLimit = 200;
constexpr std::int64_t kLargestLimit = 2000;

// What one filter name selects: the SQL condition, the row count already known from the
// comparison, and the key for looking up page checkpoints.
struct FilterChoice {
  const char* condition;
  std::uint64_t total;
  PageFilter filter;
};

// The status index leaves "same" rows out; the planner uses such an index only when the
// query repeats its condition, hence the redundant term on the one-status filters.
FilterChoice chooseFilter(const TableComparison& comparison, const std::string& filter) {
  if (filter == "diffOnly" || filter == "diff")
    return {" WHERE status != 'same'", comparison.changedCount + comparison.leftOnlyCount + comparison.rightOnlyCount,
            PageFilter::Diff};
  if (filter == "changed")
    return {" WHERE status = 'changed' AND status != 'same'", comparison.changedCount, PageFilter::Changed};
  if (filter == "leftOnly")
    return {" WHERE status = 'leftOnly' AND status != 'same'", comparison.leftOnlyCount, PageFilter::LeftOnly};
  if (filter == "rightOnly")
    return {" WHERE status = 'rightOnly' AND status != 'same'", comparison.rightOnlyCount, PageFilter::RightOnly};
  if (filter == "same") return {" WHERE status = 'same'", comparison.sameCount, PageFilter::Same};
  // Unknown filter names end up here too. The always-true condition is needed because readPage
  // appends " AND seq >= ?" to whatever it gets.
  return {" WHERE 1", comparison.sameCount + comparison.changedCount + comparison.leftOnlyCount + comparison.rightOnlyCount,
          PageFilter::All};
}

// The values of one side's row, one per merged column, or null when it cannot be read.
Json fetchRowValues(SqliteStatement* fetch, bool hasRowid, const std::vector<int>& columnIndex, bool present,
                    std::int64_t rowid, const std::string& keyText) {
  // A leftOnly row has no right side to look up, so that side stays null rather than an array of
  // nulls.
  if (!fetch || !*fetch || !present) return nullptr;
  // The same statement serves every row of the page, and SQLite refuses new bindings until it is
  // reset.
  fetch->reset();
  if (hasRowid) {
    fetch->bindInt64(1, rowid);
  } else if (!keyText.empty()) {
    bindRowKey(*fetch, keyText);
  }
  if (fetch->step() != SQLITE_ROW) return nullptr;
  Json values = Json::array();
  // An index below zero marks a merged column this side lacks; its null keeps the array aligned
  // with mergedColumns. With merged columns a, b, c and a side holding only a and c, the indexes
  // 0, -1, 1 give [a, null, c].
  for (int index : columnIndex) values.push_back(index < 0 ? Json(nullptr) : cellJson(*fetch, index));
  return values;
}

// True when some value of the row (its text, or a number as written) contains `needle`,
// which is already folded.
bool rowContains(const Json& values, const std::string& needle) {
  if (!values.is_array()) return false;
  for (const Json& value : values) {
    // NULL cells never match, so searching for "null" does not find them.
    if (value.is_null()) continue;
    // A string is taken without JSON quotes or escapes; other values use their JSON text, so
    // needle "2" matches the number 12.
    const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
    if (text::lowerAscii(shown).find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string rowLocator(const TableComparison& comparison, const SqliteTable& table) {
  if (table.hasRowid) return " WHERE _rowid_ = ?1";
  std::string locator;
  // Parameter numbers follow the position in keyColumns, so the key values must be bound in that
  // same order.
  for (std::size_t index = 0; index < comparison.keyColumns.size(); ++index)
    locator += (index > 0 ? " AND " : " WHERE ") + text::quoteIdentifier(comparison.keyColumns[index]) + " = ?" +
               std::to_string(index + 1);
  return locator;
}

std::string buildRowFetch(const TableComparison& comparison, const SqliteTable& table) {
  std::vector<std::string> names;
  for (const SqliteColumn& column : table.columns) names.push_back(column.name);
  // Result columns come out in table.columns order; changing it would shift every value picked by
  // column index.
  return "SELECT " + text::joinQuoted(names) + " FROM " + text::quoteIdentifier(table.name) + rowLocator(comparison, table);
}

Json readPage(SqliteSession& session, std::int64_t offset, std::int64_t limit, const std::string& filter,
              const std::string& search) {
  TableComparison& comparison = session.comparison;
  if (!comparison.active() || !session.isOpen()) return Json{{"error", "No active table comparison."}};
  const SqliteTable* left = session.findTable(Side::Left, comparison.leftTable);
  const SqliteTable* right = session.findTable(Side::Right, comparison.rightTable);
  if (!left || !right) return Json{{"error", "Table metadata missing."}};

  // A negative offset becomes 0, a limit of 0 or less becomes 200 and a limit of 5000 becomes
  // 2000. The page reports these adjusted values, not the requested ones.
  offset = std::max<std::int64_t>(offset, 0);
  if (limit <= 0) limit = kDefaultLimit;
  if (limit > kLargestLimit) limit = kLargestLimit;
  const FilterChoice choice = chooseFilter(comparison, filter);

  SqliteStatement leftFetch;
  SqliteStatement rightFetch;
  // A table without columns leaves its statement empty, and fetchRowValues then returns null for
  // that side.
  if (!left->columns.empty()) leftFetch = SqliteStatement::prepare(session.leftDb, buildRowFetch(comparison, *left));
  if (!right->columns.empty())
    rightFetch = SqliteStatement::prepare(session.rightDb, buildRowFetch(comparison, *right));

  const SqliteConnection& store = comparison.diffStore->connection();
  // The same rows as OFFSET over the whole filtered list, but starting at a known seq
  // near the page, so far pages cost no more than near ones.
  // A search walks the whole filtered list: which rows match is known only from their values.
  const bool searching = !search.empty();
  const std::string needle = text::lowerAscii(search);
  // A search cannot use a checkpoint because its offset counts matches, not filtered rows.
  // Otherwise the start and the remaining offset add up to the page: starting at filtered row
  // 4000, offset 4500 leaves 500 to skip.
  const PageCheckpoints::Start start =
      searching ? PageCheckpoints::Start{0, 0} : comparison.pageCheckpoints.startFor(choice.filter, offset);
  SqliteStatement rows = SqliteStatement::prepare(
      store, std::string("SELECT seq, status, left_rowid, right_rowid, left_pk, right_pk, diff_cols FROM diff_rows") +
                 choice.condition + " AND seq >= ? ORDER BY seq LIMIT ? OFFSET ?");
  if (!rows) return Json{{"error", store.errorMessage()}};
  rows.bindInt64(1, start.firstSeq);
  // A negative LIMIT means no limit in SQLite; the loop below applies the window to the matches
  // instead.
  rows.bindInt64(2, searching ? -1 : limit);
  rows.bindInt64(3, start.remainingOffset);

  Json pageRows = Json::array();
  std::uint64_t matches = 0;
  while (rows.step() == SQLITE_ROW) {
    // Presence is read from NULL, not from the number, since 0 is a valid rowid.
    const bool leftRowidPresent = !rows.isNull(2);
    const bool rightRowidPresent = !rows.isNull(3);
    const std::int64_t leftRowid = rows.columnInt64(2);
    const std::int64_t rightRowid = rows.columnInt64(3);
    const std::string leftKey = rows.columnText(4);
    const std::string rightKey = rows.columnText(5);
    const std::string diffText = rows.columnText(6);
    // Exceptions are turned off for this parse: malformed text yields a discarded value, which the
    // next check replaces with an empty array.
    Json diffColumns = diffText.empty() ? Json::array() : Json::parse(diffText, nullptr, false);
    if (!diffColumns.is_array()) diffColumns = Json::array();
    Json leftValues = fetchRowValues(&leftFetch, comparison.leftHasRowid, comparison.leftColumnIndex,
                                     leftRowidPresent || !leftKey.empty(), leftRowid, leftKey);
    Json rightValues = fetchRowValues(&rightFetch, comparison.rightHasRowid, comparison.rightColumnIndex,
                                      rightRowidPresent || !rightKey.empty(), rightRowid, rightKey);
    if (searching) {
      if (!rowContains(leftValues, needle) && !rowContains(rightValues, needle)) continue;
      // Counting comes before the window test and goes on after the page is full, because
      // totalFiltered needs every match. Offset 200 with limit 100 keeps matches 200 to 299,
      // counted from 0.
      const std::uint64_t index = matches++;
      if (index < static_cast<std::uint64_t>(offset) || index >= static_cast<std::uint64_t>(offset) + limit) continue;
    }
    pageRows.push_back(Json{
        {"seq", rows.columnInt64(0)},
        {"status", rows.columnText(1)},
        {"diffCols", std::move(diffColumns)},
        {"left", std::move(leftValues)},
        {"right", std::move(rightValues)},
    });
  }
  // Without a search the total comes from the comparison's own counters, so no COUNT query is run.
  Json page = {{"offset", offset},           {"limit", limit},
              {"filter", filter},           {"totalFiltered", searching ? matches : choice.total},
              {"columns", comparison.mergedColumns}, {"rows", std::move(pageRows)}};
  if (searching) page["search"] = search;
  return page;
}

}  // namespace zt::sqlite
