/*
 * Opens two SQLite files read-only and describes each pair of tables or views as one overview
 * item. openSqlite loads both schemas into the session, pairs them by name and lets buildItem
 * settle a status for each pair; where both tables are readable it compares the structure and then
 * has probeDataSame walk the rows. Row counts from loading serve as the first data test, so the
 * load has to come before the probe. Loading and probing run under time budgets, and a probe that
 * exceeds its budget makes the item unavailable rather than different.
 */
#include "sqlite_diff/database_overview.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file_stat.h"
#include "sqlite_diff/ordered_merge.h"
#include "sqlite_diff/cell_json.h"
#include "sqlite_diff/query_budget.h"
#include "sqlite_diff/schema_loader.h"
#include "sqlite_diff/structure_compare.h"
#include "sqlite_diff/value_compare.h"
#include "text/ascii_case.h"
#include "text/name_pairing.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

Json failure(const std::string& code, const std::string& message) {
  return Json{{"kind", "error"}, {"code", code}, {"message", message}, {"prompts", Json::array()}};
}

// A pipe, socket or device would block or stream forever when SQLite reads it; only
// regular files (and folders, which SQLite itself refuses) are handed to SQLite.
bool openableEntry(const std::string& path) {
  std::error_code error;
  const auto type = std::filesystem::status(std::filesystem::path(path), error).type();
  // A failed status query counts as openable, leaving SQLite to report the error. Links are
  // followed, so a link to a pipe is refused like the pipe.
  return error || type == std::filesystem::file_type::regular || type == std::filesystem::file_type::directory;
}

// At least one pointer is set. Both point into the table vectors given to pairTables, so a pair is
// valid until those vectors change.
struct TablePair {
  const SqliteTable* left = nullptr;
  const SqliteTable* right = nullptr;
  std::string foldedName;
};

// Sorted by folded name; a database holds no two tables or views whose names differ only
// by case, so no two pairs tie.
std::vector<TablePair> pairTables(const std::vector<SqliteTable>& leftTables,
                                  const std::vector<SqliteTable>& rightTables) {
  std::vector<TablePair> pairs;
  for (const text::NamePair& names : text::pairNames(leftTables, rightTables, &SqliteTable::name)) {
    const SqliteTable* left = names.left ? &leftTables[*names.left] : nullptr;
    const SqliteTable* right = names.right ? &rightTables[*names.right] : nullptr;
    pairs.push_back({left, right, text::lowerAscii(left ? left->name : right->name)});
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const TablePair& a, const TablePair& b) { return a.foldedName < b.foldedName; });
  return pairs;
}

Json nameOrNull(const SqliteTable* table) { return table ? textJson(table->name) : Json(nullptr); }

// Null stands both for a missing table and for a count that was not finished, so 0 means a table
// counted as empty.
Json countOrNull(const SqliteTable* table) {
  return table && !table->rowCountUnknown ? Json(table->rowCount) : Json(nullptr);
}

std::string stoppedAfter(const char* what, std::chrono::milliseconds budget) {
  const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(budget).count();
  std::string text = std::to_string(seconds);
  // 2500 ms prints as 2.500000 and is cut to 2.5; 3000 ms is cut to "3." and the next line drops
  // the point. The point in the text stops the trimming before a whole number such as 10 loses its
  // zero.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return std::string(what) + " stopped after " + text + " s";
}

// Starts from "same" and lets the first matching case decide: missing module, one side only,
// unreadable, count unfinished, virtual, then ordinary tables. The order matters, since a
// one-sided pair must leave the chain before the later cases dereference both sides.
Json buildItem(SqliteSession& session, const TablePair& pair) {
  const SqliteTable* a = pair.left;
  const SqliteTable* b = pair.right;
  Json item{{"kind", a ? a->type : b->type}, {"left", nameOrNull(a)}, {"right", nameOrNull(b)}, {"status", "same"}};
  const bool countUnknown = (a && a->rowCountUnknown) || (b && b->rowCountUnknown);
  // Set before the status is known: a one-sided item keeps this reason, while moduleMissing or
  // unreadable replaces it.
  if (countUnknown) item["reason"] = stoppedAfter("counting rows", session.objectBudget);
  const bool anyVirtual = (a && a->isVirtual()) || (b && b->isVirtual());
  const bool anyLoadError = (a && a->loadError) || (b && b->loadError);
  if (!anyVirtual && !anyLoadError) item["records"] = Json::array({countOrNull(a), countOrNull(b)});
  if (anyVirtual) item["virtual"] = true;

  // Nothing of such a table can be read or written here, not even on one side only: the
  // migration leaves it alone, and the overview says why.
  const SqliteTable* withoutModule = a && a->moduleMissing ? a : (b && b->moduleMissing ? b : nullptr);
  if (withoutModule) {
    item["status"] = "unavailable";
    item["reason"] = "moduleMissing";
    item["module"] = *withoutModule->virtualModule;
  } else if (!a || !b) {
    item["status"] = a ? "leftOnly" : "rightOnly";
  } else if (anyLoadError) {
    item["status"] = "unavailable";
    item["reason"] = "unreadable";
  } else if (countUnknown) {
    item["status"] = "unavailable";
  } else if (anyVirtual) {
    // Virtual tables are compared by module and sql text alone; their rows are not read, so "same"
    // here says nothing about data.
    if (a->virtualModule != b->virtualModule || a->sql != b->sql) {
      item["status"] = "different";
      item["structure"] = true;
      item["data"] = false;
    }
    if (a->name != b->name) item["nameCaseDiffers"] = true;
  } else {
    if (a->name != b->name) item["nameCaseDiffers"] = true;
    const Json structure = compareStructure(session, a->name, b->name);
    const bool structureDiffers = structure.is_object() && structure.value("differs", false);
    bool dataDiffers = false;
    {
      QueryBudget leftBudget(session.leftDb, session.objectBudget, &session.cancelRequested);
      QueryBudget rightBudget(session.rightDb, session.objectBudget, &session.cancelRequested);
      // A query cut short can make the probe return false just as a real difference does, so the
      // answer counts only once both budgets are found unspent.
      dataDiffers = !probeDataSame(session.leftDb, *a, session.rightDb, *b);
      if (leftBudget.spent() || rightBudget.spent()) {
        // Only the probe ran out of time: its answer says nothing about the data.
        item["status"] = "unavailable";
        item["reason"] = stoppedAfter("comparing rows", session.objectBudget);
        // The structure was compared before the probe, so its result still holds.
        if (structureDiffers) item["structure"] = true;
        return item;
      }
    }
    if (structureDiffers || dataDiffers) {
      item["status"] = "different";
      item["structure"] = structureDiffers;
      item["data"] = dataDiffers;
    }
  }
  return item;
}

// True when a value in any of `columns` of `table` is not NULL (or the probe cannot run).
bool anyNonNull(const SqliteConnection& connection, const SqliteTable& table, const std::vector<std::string>& columns) {
  if (columns.empty()) return false;
  std::string sql = "SELECT 1 FROM " + text::quoteIdentifier(table.name) + " WHERE ";
  for (std::size_t index = 0; index < columns.size(); ++index) {
    if (index > 0) sql += " OR ";
    sql += text::quoteIdentifier(columns[index]) + " IS NOT NULL";
  }
  sql += " LIMIT 1";
  SqliteStatement probe = SqliteStatement::prepare(connection, sql);
  // A query that cannot be prepared counts as a value found, so the tables are reported as
  // different rather than wrongly as the same.
  if (!probe) return true;
  return probe.step() == SQLITE_ROW;
}

// The overview items of the open pair, sorted by folded name.
Json buildOverviewItems(SqliteSession& session) {
  Json items = Json::array();
  for (const TablePair& pair : pairTables(session.leftTables, session.rightTables))
    items.push_back(buildItem(session, pair));
  return items;
}

}  // namespace

Json openSqlite(SqliteSession& session, const std::string& leftPath, const std::string& rightPath) {
  session.resetSession();
  if (!platform::entryExists(leftPath)) return failure("FILE_NOT_FOUND", "Left database file not found: " + leftPath);
  if (!platform::entryExists(rightPath)) return failure("FILE_NOT_FOUND", "Right database file not found: " + rightPath);

  if (!openableEntry(leftPath)) return failure("OPEN_FAILED", "Left database is not a regular file: " + leftPath);
  if (!openableEntry(rightPath)) return failure("OPEN_FAILED", "Right database is not a regular file: " + rightPath);
  std::string error;
  // NOMUTEX: each connection is used by the worker thread alone, and a per-call mutex
  // would cost more than the comparison itself.
  constexpr int kFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
  session.leftDb = SqliteConnection::open(leftPath, kFlags, error, "Failed to open left database");
  if (!session.leftDb) {
    session.resetSession();
    return failure("OPEN_FAILED", error);
  }
  session.rightDb = SqliteConnection::open(rightPath, kFlags, error, "Failed to open right database");
  if (!session.rightDb) {
    session.resetSession();
    return failure("OPEN_FAILED", error);
  }
  bool loaded = false;
  {
    // The block ends the budget before a failure can reset the connection it was made on.
    QueryBudget budget(session.leftDb, session.objectBudget, &session.cancelRequested);
    loaded = loadSchema(session.leftDb, session.leftTables, error, &budget);
  }
  if (!loaded) {
    session.resetSession();
    return failure("INSPECT_FAILED", "Left DB: " + error);
  }
  {
    QueryBudget budget(session.rightDb, session.objectBudget, &session.cancelRequested);
    loaded = loadSchema(session.rightDb, session.rightTables, error, &budget);
  }
  if (!loaded) {
    session.resetSession();
    return failure("INSPECT_FAILED", "Right DB: " + error);
  }
  session.leftPath = leftPath;
  session.rightPath = rightPath;
  return Json{{"kind", "ok"},
              {"formats", {{"left", "sqlite"}, {"right", "sqlite"}}},
              {"crossType", false},
              {"items", buildOverviewItems(session)},
              {"prompts", Json::array()}};
}

bool probeDataSame(const SqliteConnection& leftConnection, const SqliteTable& leftTable,
                   const SqliteConnection& rightConnection, const SqliteTable& rightTable) {
  // Both counts must be known: buildItem sends pairs with an unfinished count elsewhere. Different
  // counts settle the answer without reading a row.
  if (leftTable.rowCount != rightTable.rowCount) return false;
  if (leftTable.rowCount == 0) return true;
  std::vector<std::string> common;
  std::vector<std::string> leftExtra;
  std::vector<std::string> rightExtra;
  // A column held by one side alone does not make the data differ while it is NULL in every row.
  for (const SqliteColumn& column : leftTable.columns)
    (rightTable.findColumn(column.name) ? common : leftExtra).push_back(column.name);
  for (const SqliteColumn& column : rightTable.columns)
    if (!leftTable.findColumn(column.name)) rightExtra.push_back(column.name);
  if (anyNonNull(leftConnection, leftTable, leftExtra) || anyNonNull(rightConnection, rightTable, rightExtra))
    return false;
  // Counts are equal and the unshared columns hold just NULL, so nothing is left to compare.
  if (common.empty()) return true;

  std::string order;
  if (!leftTable.primaryKey.empty() && leftTable.primaryKey == rightTable.primaryKey) {
    // Both sides in one order, even when their keys' collations differ.
    order = keyOrderTerms(leftTable.primaryKey, sharedKeyCollations(leftTable, rightTable));
  } else {
    // Without an equal key the rows are sorted by every shared column: three of them give "1, 2,
    // 3". Column positions in ORDER BY line up rows that the two files store in different orders.
    for (std::size_t position = 1; position <= common.size(); ++position) {
      if (position > 1) order += ", ";
      order += std::to_string(position);
    }
  }
  // One column list serves both queries, so a column number means the same column on both sides.
  const std::string columns = text::joinQuoted(common);
  const auto select = [&](const SqliteTable& table) {
    return "SELECT " + columns + " FROM " + text::quoteIdentifier(table.name) + " ORDER BY " + order;
  };
  SqliteStatement left = SqliteStatement::prepare(leftConnection, select(leftTable));
  SqliteStatement right = SqliteStatement::prepare(rightConnection, select(rightTable));
  if (!left || !right) return false;
  const int count = static_cast<int>(common.size());
  while (true) {
    const int leftStep = left.step();
    const int rightStep = right.step();
    if (leftStep == SQLITE_DONE) return rightStep == SQLITE_DONE;
    // The left side has a row or an error here. An error on it, or a right side that ended or
    // failed, gives false.
    if (leftStep != SQLITE_ROW || leftStep != rightStep) return false;
    for (int column = 0; column < count; ++column)
      if (!valuesEqual(left, column, right, column)) return false;
  }
}

}  // namespace zt::sqlite
