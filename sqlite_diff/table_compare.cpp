#include "sqlite_diff/table_compare.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "sqlite_diff/cell_json.h"
#include "sqlite_diff/quote_identifier.h"
#include "sqlite_diff/value_compare.h"

namespace zt::sqlite {

namespace {

constexpr std::uint64_t kRowsPerProgressEvent = 50000;

Json errorResult(const std::string& message) { return Json{{"error", message}}; }

// One side of the merge: its ordered statement, positioned on the current row.
struct MergeSide {
  SqliteStatement statement;
  bool hasRowid = false;
  int keyStart = 0;     // index of the first key value in a result row
  int columnStart = 0;  // index of the table's first own column
  int stepResult = SQLITE_DONE;

  bool hasRow() const { return stepResult == SQLITE_ROW; }
  // Stepping errors must not pass for the end of the rows: that would report a wrong
  // comparison as a success.
  bool advance(const SqliteConnection& connection, const char* sideName, std::string& error) {
    stepResult = statement.step();
    if (stepResult == SQLITE_ROW || stepResult == SQLITE_DONE) return true;
    error = std::string(sideName) + " query failed: " + connection.errorMessage();
    return false;
  }
};

class Merge {
 public:
  Merge(SqliteSession& session, const ProgressSink& progress, std::int64_t total)
      : session(session), comparison(session.comparison), progress(progress), total(total) {}

  bool run(MergeSide& left, MergeSide& right, std::string& error) {
    const bool byKey = !comparison.keyColumns.empty();
    const int keyCount = static_cast<int>(comparison.keyColumns.size());
    if (!left.advance(session.leftDb, "Left", error) || !right.advance(session.rightDb, "Right", error)) return false;
    std::string diffColumns;
    while (left.hasRow() || right.hasRow()) {
      int order = 0;
      if (!left.hasRow()) {
        order = 1;
      } else if (!right.hasRow()) {
        order = -1;
      } else if (byKey) {
        for (int index = 0; index < keyCount && order == 0; ++index)
          order = compareValues(left.statement, left.keyStart + index, right.statement, right.keyStart + index);
      }
      if (order < 0) {
        if (!record("leftOnly", &left, nullptr, nullptr, error)) return false;
        if (!left.advance(session.leftDb, "Left", error)) return false;
        continue;
      }
      if (order > 0) {
        if (!record("rightOnly", nullptr, &right, nullptr, error)) return false;
        if (!right.advance(session.rightDb, "Right", error)) return false;
        continue;
      }
      differingColumns(left, right, diffColumns);
      if (!record(diffColumns.empty() ? "same" : "changed", &left, &right, &diffColumns, error)) return false;
      if (!left.advance(session.leftDb, "Left", error) || !right.advance(session.rightDb, "Right", error))
        return false;
    }
    return true;
  }

 private:
  // Compact JSON array of the merged indexes whose values differ; empty when none.
  void differingColumns(const MergeSide& left, const MergeSide& right, std::string& text) const {
    text.clear();
    for (std::size_t merged = 0; merged < comparison.mergedColumns.size(); ++merged) {
      const int leftIndex = comparison.leftColumnIndex[merged];
      const int rightIndex = comparison.rightColumnIndex[merged];
      bool differs = false;
      if (leftIndex >= 0 && rightIndex >= 0)
        differs = !valuesEqual(left.statement, left.columnStart + leftIndex, right.statement,
                               right.columnStart + rightIndex);
      else if (leftIndex >= 0)
        differs = !left.statement.isNull(left.columnStart + leftIndex);
      else
        differs = !right.statement.isNull(right.columnStart + rightIndex);
      if (!differs) continue;
      text += text.empty() ? "[" : ",";
      text += std::to_string(merged);
    }
    if (!text.empty()) text += "]";
  }

  bool record(const char* status, const MergeSide* left, const MergeSide* right, const std::string* diffColumns,
              std::string& error) {
    const bool byKey = !comparison.keyColumns.empty();
    const int keyCount = static_cast<int>(comparison.keyColumns.size());
    std::optional<std::int64_t> leftRowid;
    std::optional<std::int64_t> rightRowid;
    std::optional<std::string> leftKey;
    std::optional<std::string> rightKey;
    if (left && left->hasRowid) leftRowid = left->statement.columnInt64(0);
    if (right && right->hasRowid) rightRowid = right->statement.columnInt64(0);
    if (left && !left->hasRowid && byKey) leftKey = renderKey(left->statement, left->keyStart, keyCount);
    if (right && !right->hasRowid && byKey) rightKey = renderKey(right->statement, right->keyStart, keyCount);
    DiffStore& store = *comparison.diffStore;
    if (!store.record(status, leftRowid, rightRowid, leftKey ? &*leftKey : nullptr, rightKey ? &*rightKey : nullptr,
                      diffColumns, error))
      return false;
    const std::string_view statusText(status);
    comparison.pageCheckpoints.noteRow(statusText, static_cast<std::int64_t>(store.recordedRows()));
    if (statusText == "same") ++comparison.sameCount;
    else if (statusText == "changed") ++comparison.changedCount;
    else if (statusText == "leftOnly") ++comparison.leftOnlyCount;
    else ++comparison.rightOnlyCount;
    const std::uint64_t recorded = store.recordedRows();
    if (progress && recorded % kRowsPerProgressEvent == 0)
      emitProgress(progress, Json{{"type", "progress"}, {"stage", "table.compare"}, {"processed", recorded}, {"total", total}});
    return true;
  }

  SqliteSession& session;
  TableComparison& comparison;
  const ProgressSink& progress;
  std::int64_t total;
};

}  // namespace

std::string buildOrderedSelect(const TableComparison& comparison, const SqliteTable& table) {
  std::vector<std::string> terms;
  if (table.hasRowid) terms.push_back("_rowid_");
  for (const std::string& key : comparison.keyColumns) terms.push_back(quoteIdentifier(key));
  for (const SqliteColumn& column : table.columns) terms.push_back(quoteIdentifier(column.name));
  std::string sql = "SELECT ";
  for (std::size_t index = 0; index < terms.size(); ++index) sql += (index > 0 ? ", " : "") + terms[index];
  sql += " FROM " + quoteIdentifier(table.name);
  if (!comparison.keyColumns.empty()) {
    // The merge compares keys bytewise; a key declared with another collation (NOCASE,
    // RTRIM) must come in that order too, or equal keys would miss each other. For a
    // binary key the index still serves this order.
    sql += " ORDER BY ";
    for (std::size_t index = 0; index < comparison.keyColumns.size(); ++index)
      sql += (index > 0 ? ", " : "") + quoteIdentifier(comparison.keyColumns[index]) + " COLLATE BINARY";
  }
  else if (table.hasRowid)
    sql += " ORDER BY _rowid_";
  return sql;
}

Json compareTable(SqliteSession& session, const std::string& leftName, const std::string& rightName,
                  const ProgressSink& progress) {
  session.resetComparison();
  if (!session.isOpen()) return errorResult("No databases currently opened.");
  const SqliteTable* left = session.findTable(Side::Left, leftName);
  const SqliteTable* right = session.findTable(Side::Right, rightName);
  if (!left || !right) return errorResult("Table not found in opened databases.");

  const auto started = std::chrono::steady_clock::now();
  TableComparison& comparison = session.comparison;
  comparison.leftTable = leftName;
  comparison.rightTable = rightName;
  comparison.leftHasRowid = left->hasRowid;
  comparison.rightHasRowid = right->hasRowid;
  for (std::size_t index = 0; index < left->columns.size(); ++index) {
    const std::string& name = left->columns[index].name;
    comparison.mergedColumns.push_back(name);
    comparison.leftColumnIndex.push_back(static_cast<int>(index));
    int rightIndex = -1;
    for (std::size_t other = 0; other < right->columns.size(); ++other)
      if (right->columns[other].name == name) {
        rightIndex = static_cast<int>(other);
        break;
      }
    comparison.rightColumnIndex.push_back(rightIndex);
  }
  for (std::size_t index = 0; index < right->columns.size(); ++index) {
    if (left->findColumn(right->columns[index].name)) continue;
    comparison.mergedColumns.push_back(right->columns[index].name);
    comparison.leftColumnIndex.push_back(-1);
    comparison.rightColumnIndex.push_back(static_cast<int>(index));
  }
  if (!left->primaryKey.empty() && left->primaryKey == right->primaryKey) comparison.keyColumns = left->primaryKey;

  // Any failure from here on drops the half-built comparison and its file.
  auto fail = [&session](const std::string& message) {
    session.resetComparison();
    return errorResult(message);
  };
  std::string error;
  const std::filesystem::path folder = session.scratchFolder(error);
  if (folder.empty()) return fail(error);
  comparison.diffStore = DiffStore::create(folder, session.nextScratchSequence(), error);
  if (!comparison.diffStore) return fail(error);

  // A side without columns (a virtual table lists none) would pair its rows with nothing
  // to compare and report every row "same"; refuse it like any unreadable query.
  if (left->columns.empty()) return fail("Left query failed: no columns to compare in " + left->name);
  if (right->columns.empty()) return fail("Right query failed: no columns to compare in " + right->name);
  const int keyCount = static_cast<int>(comparison.keyColumns.size());
  MergeSide leftSide{SqliteStatement::prepare(session.leftDb, buildOrderedSelect(comparison, *left)), left->hasRowid};
  if (!leftSide.statement) return fail("Left query failed: " + session.leftDb.errorMessage());
  MergeSide rightSide{SqliteStatement::prepare(session.rightDb, buildOrderedSelect(comparison, *right)),
                      right->hasRowid};
  if (!rightSide.statement) return fail("Right query failed: " + session.rightDb.errorMessage());
  for (MergeSide* side : {&leftSide, &rightSide}) {
    side->keyStart = side->hasRowid ? 1 : 0;
    side->columnStart = side->keyStart + keyCount;
  }
  if (!comparison.diffStore->prepareInsert(error)) return fail(error);
  if (!comparison.diffStore->begin(error)) return fail(error);

  Merge merge(session, progress, std::max(left->rowCount, right->rowCount));
  if (!merge.run(leftSide, rightSide, error)) return fail(error);
  if (!comparison.diffStore->finish(error)) return fail(error);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();

  const std::uint64_t total =
      comparison.sameCount + comparison.changedCount + comparison.leftOnlyCount + comparison.rightOnlyCount;
  return Json{{"leftTable", comparison.leftTable},
              {"rightTable", comparison.rightTable},
              {"columns", comparison.mergedColumns},
              {"primaryKey", comparison.keyColumns},
              {"totalRows", total},
              {"counts",
               {{"same", comparison.sameCount},
                {"changed", comparison.changedCount},
                {"leftOnly", comparison.leftOnlyCount},
                {"rightOnly", comparison.rightOnlyCount}}},
              {"elapsedMs", elapsed}};
}

}  // namespace zt::sqlite
