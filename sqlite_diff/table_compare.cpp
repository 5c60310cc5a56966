/*
 * Compares two tables row by row and leaves the outcome in the session's comparison, returning
 * only a summary. The setup merges the column lists, picks the key and creates the diff store;
 * then one ordered SELECT per side feeds a merge that labels each row or pair as same, changed,
 * leftOnly or rightOnly. Each label goes to the store first and then to the counters. The column
 * layout of the SELECT is shared knowledge: the code that builds it, opens the cursors and reads
 * the cells must change together.
 */
#include "sqlite_diff/table_compare.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "sqlite_diff/cell_json.h"
#include "sqlite_diff/ordered_merge.h"
#include "sqlite_diff/value_compare.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

constexpr std::uint64_t kRowsPerProgressEvent = 50000;

Json errorResult(const std::string& message) { return Json{{"error", message}}; }

// One side of the merge: its cursor and where its columns sit in a result row.
struct MergeSide {
  MergeCursor cursor;
  // When true, column 0 of the result row is _rowid_ and the key columns start at 1.
  bool hasRowid = false;
  int columnStart = 0;  // index of the table's first own column

  const SqliteStatement& row() const { return cursor.row(); }
};

// Turns the steps of mergeOrdered into stored rows and counts for one comparison. It keeps
// references to the comparison and the progress sink, so both must outlive it, and the diff store
// must already be open for inserts.
class Merge {
 public:
  Merge(TableComparison& comparison, const ProgressSink& progress, std::int64_t total, const CancelSignal* cancel)
      : comparison(comparison), progress(progress), total(total), cancel(cancel) {}

  // A false from the callback ends the merge. On a cancel nothing is written to the error text, so
  // the caller has to ask the cancel signal for the reason.
  bool run(MergeSide& left, MergeSide& right, std::string& error) {
    // One buffer serves all pairs; differingColumns clears it before each use, and text left empty
    // means the pair is "same".
    std::string diffColumns;
    return mergeOrdered(
        left.cursor, right.cursor, comparison.keyCollations,
        [&](MergeRow row) {
          if (row == MergeRow::LeftOnly) return record("leftOnly", &left, nullptr, nullptr, error);
          if (row == MergeRow::RightOnly) return record("rightOnly", nullptr, &right, nullptr, error);
          differingColumns(left, right, diffColumns);
          return record(diffColumns.empty() ? "same" : "changed", &left, &right, &diffColumns, error);
        },
        error);
  }

 private:
  // Compact JSON array of the merged indexes whose values differ; empty when none.
  void differingColumns(const MergeSide& left, const MergeSide& right, std::string& text) const {
    text.clear();
    for (std::size_t merged = 0; merged < comparison.mergedColumns.size(); ++merged) {
      const int leftIndex = comparison.leftColumnIndex[merged];
      const int rightIndex = comparison.rightColumnIndex[merged];
      if (!comparison.comparedColumns[merged]) continue;
      // A column that exists on one side only differs when its cell there is not NULL, so a newly
      // added column full of NULLs leaves its rows "same". Each merged column has a position on at
      // least one side, which is why the last branch can use the right index unchecked.
      bool differs = false;
      if (leftIndex >= 0 && rightIndex >= 0)
        differs = !valuesEqual(left.row(), left.columnStart + leftIndex, right.row(), right.columnStart + rightIndex) &&
                  !withinTolerance(left.row(), left.columnStart + leftIndex, right.row(), right.columnStart + rightIndex);
      else if (leftIndex >= 0)
        differs = !left.row().isNull(left.columnStart + leftIndex);
      else
        differs = !right.row().isNull(right.columnStart + rightIndex);
      if (!differs) continue;
      // Merged columns 1 and 3 differing gives "[1,3]": the first hit opens the bracket, later
      // ones add a comma, and the bracket is closed only if there was a hit.
      text += text.empty() ? "[" : ",";
      text += std::to_string(merged);
    }
    if (!text.empty()) text += "]";
  }

  // Two numbers no further apart than the tolerance; text, blobs and NULL never are.
  bool withinTolerance(const SqliteStatement& left, int leftColumn, const SqliteStatement& right, int rightColumn) const {
    if (comparison.numericTolerance <= 0) return false;
    const auto numeric = [](int type) { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; };
    if (!numeric(left.columnType(leftColumn)) || !numeric(right.columnType(rightColumn))) return false;
    // Integers are read as doubles too, so an INTEGER cell can match a FLOAT one: with a tolerance
    // of 0.5, 10 and 10.5 count as equal, 10 and 10.6 do not.
    const double leftNumber = left.columnDouble(leftColumn);
    const double rightNumber = right.columnDouble(rightColumn);
    // The rounding of the subtraction itself is not a difference: 1.01 - 1.00 is a little
    // over 0.01 in binary, yet within a tolerance of 0.01.
    return std::fabs(leftNumber - rightNumber) <=
           comparison.numericTolerance + 1e-12 * std::max(std::fabs(leftNumber), std::fabs(rightNumber));
  }

  // Stores one outcome and counts it. Each side present is identified by its rowid or, lacking
  // one, by its rendered key; a side with neither is stored without an identity. Returns false on
  // a cancel or a store failure, which stops the merge.
  bool record(const char* status, const MergeSide* left, const MergeSide* right, const std::string* diffColumns,
              std::string& error) {
    // The interrupt stops a step that is running; rows read after it was raised stop here.
    if (CancelSignal::raised(cancel)) return false;
    const bool byKey = !comparison.keyColumns.empty();
    const int keyCount = static_cast<int>(comparison.keyColumns.size());
    std::optional<std::int64_t> leftRowid;
    std::optional<std::int64_t> rightRowid;
    std::optional<std::string> leftKey;
    std::optional<std::string> rightKey;
    if (left && left->hasRowid) leftRowid = left->row().columnInt64(0);
    if (right && right->hasRowid) rightRowid = right->row().columnInt64(0);
    if (left && !left->hasRowid && byKey) leftKey = renderKey(left->row(), left->cursor.keyStart(), keyCount);
    if (right && !right->hasRowid && byKey) rightKey = renderKey(right->row(), right->cursor.keyStart(), keyCount);
    DiffStore& store = *comparison.diffStore;
    if (!store.record(status, leftRowid, rightRowid, leftKey ? &*leftKey : nullptr, rightKey ? &*rightKey : nullptr,
                      diffColumns, error))
      return false;
    const std::string_view statusText(status);
    // The row number is read after the insert, so it already reflects this row. The counters below
    // also move only once the store has accepted the row.
    comparison.pageCheckpoints.noteRow(statusText, static_cast<std::int64_t>(store.recordedRows()));
    if (statusText == "same") ++comparison.sameCount;
    else if (statusText == "changed") ++comparison.changedCount;
    else if (statusText == "leftOnly") ++comparison.leftOnlyCount;
    else ++comparison.rightOnlyCount;
    const std::uint64_t recorded = store.recordedRows();
    // Events come at 50000, 100000 and so on, so a comparison recording fewer than 50000 rows
    // sends none from here.
    if (progress && recorded % kRowsPerProgressEvent == 0)
      emitProgress(progress, Json{{"type", "progress"}, {"stage", "table.compare"}, {"processed", recorded}, {"total", total}});
    return true;
  }

  TableComparison& comparison;
  const ProgressSink& progress;
  std::int64_t total;
  const CancelSignal* cancel;
};

// A side's cursor over its ordered SELECT; empty statement when it cannot be prepared.
MergeSide openSide(const SqliteConnection& connection, const TableComparison& comparison, const SqliteTable& table,
                   const char* sideName) {
  // Both offsets follow the SELECT built below. With a rowid and a two-column key, the keys sit at
  // 1 and 2 and the table's own columns start at 3; without a rowid they start at 0 and 2.
  const int keyStart = table.hasRowid ? 1 : 0;
  return MergeSide{MergeCursor(SqliteStatement::prepare(connection, buildOrderedSelect(comparison, table)), connection,
                               keyStart, std::string(sideName) + " query failed: "),
                   table.hasRowid, keyStart + static_cast<int>(comparison.keyColumns.size())};
}

}  // namespace

// Lists _rowid_ when there is one, then the key columns, then the table's own columns, so a table
// with rowid, key id and columns id and name selects _rowid_, id, id, name. The repeated key gives
// the merge a fixed place to read it, wherever the table declares it.
std::string buildOrderedSelect(const TableComparison& comparison, const SqliteTable& table) {
  std::vector<std::string> terms;
  if (table.hasRowid) terms.push_back("_rowid_");
  for (const std::string& key : comparison.keyColumns) terms.push_back(text::quoteIdentifier(key));
  for (const SqliteColumn& column : table.columns) terms.push_back(text::quoteIdentifier(column.name));
  std::string sql = "SELECT ";
  for (std::size_t index = 0; index < terms.size(); ++index) sql += (index > 0 ? ", " : "") + terms[index];
  sql += " FROM " + text::quoteIdentifier(table.name);
  // Both sides must be sorted by the same key terms and collations that the merge compares with;
  // otherwise matching rows would pass each other and be reported as one-sided. Without a key the
  // rowid order decides the pairing by position.
  if (!comparison.keyColumns.empty())
    sql += " ORDER BY " + keyOrderTerms(comparison.keyColumns, comparison.keyCollations);
  else if (table.hasRowid)
    sql += " ORDER BY _rowid_";
  return sql;
}

Json compareTable(SqliteSession& session, const std::string& leftName, const std::string& rightName,
                  const ProgressSink& progress, const TableCompareOptions& options, CancelSignal* cancel) {
  // The earlier comparison goes first, so a request refused below leaves none active rather than a
  // stale one.
  session.resetComparison();
  if (!session.isOpen()) return errorResult("No databases currently opened.");
  const SqliteTable* left = session.findTable(Side::Left, leftName);
  const SqliteTable* right = session.findTable(Side::Right, rightName);
  if (!left || !right) return errorResult("Table not found in opened databases.");

  const auto started = std::chrono::steady_clock::now();
  // A reference into the session: resetComparison assigns to the same object, so it stays valid,
  // but emptied, after a failure.
  TableComparison& comparison = session.comparison;
  comparison.leftTable = leftName;
  comparison.rightTable = rightName;
  comparison.leftHasRowid = left->hasRowid;
  comparison.rightHasRowid = right->hasRowid;
  // Left (id, name, age) and right (id, age, city) merge to id, name, age, city, with left
  // positions 0, 1, 2, -1 and right positions 0, -1, 1, 2. The three lists grow together and must
  // stay the same length.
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
  Json columnRoles = Json::array();
  for (std::size_t merged = 0; merged < comparison.mergedColumns.size(); ++merged) {
    const std::string& name = comparison.mergedColumns[merged];
    const bool shared = comparison.leftColumnIndex[merged] >= 0 && comparison.rightColumnIndex[merged] >= 0;
    // An ignored name wins over the one-sided check. A one-sided column stays compared unless the
    // options ask for shared columns only.
    const char* role = "compared";
    if (std::find(options.ignoreColumns.begin(), options.ignoreColumns.end(), name) != options.ignoreColumns.end())
      role = "ignored";
    else if (!shared && options.sharedColumnsOnly)
      role = "oneSided";
    comparison.comparedColumns.push_back(std::string_view(role) == "compared");
    columnRoles.push_back(role);
  }
  comparison.numericTolerance = options.numericTolerance;
  comparison.options = options;
  // The key lists must match in names and order. Otherwise keyColumns stays empty, and that
  // emptiness is what makes the SELECTs and the merge pair rows by position.
  if (!left->primaryKey.empty() && left->primaryKey == right->primaryKey) {
    comparison.keyColumns = left->primaryKey;
    comparison.keyCollations = sharedKeyCollations(*left, *right);
  }

  // Any failure from here on drops the half-built comparison and its file. A failure once
  // the user cancelled is the cancel, whatever SQLite said about its interrupted step.
  auto fail = [&session, cancel](const std::string& message) {
    session.resetComparison();
    return errorResult(CancelSignal::raised(cancel) ? kCancelledMessage : message);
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
  MergeSide leftSide = openSide(session.leftDb, comparison, *left, "Left");
  // The connection keeps only its latest error, so it is read right after the failed prepare.
  if (!leftSide.row()) return fail("Left query failed: " + session.leftDb.errorMessage());
  MergeSide rightSide = openSide(session.rightDb, comparison, *right, "Right");
  if (!rightSide.row()) return fail("Right query failed: " + session.rightDb.errorMessage());
  // The store is made ready before the first row is read, since the merge inserts from its first
  // step; finish after the merge completes the sequence.
  if (!comparison.diffStore->prepareInsert(error)) return fail(error);
  if (!comparison.diffStore->begin(error)) return fail(error);

  // Raising the signal interrupts whichever SELECT is running, so a long sort does not delay the
  // cancel until its next row. The local must live until the merge has ended.
  const CancelSignal::Interruption interruption = CancelSignal::interruptWith(cancel, [&session] {
    sqlite3_interrupt(session.leftDb.get());
    sqlite3_interrupt(session.rightDb.get());
  });
  // The total is only an estimate for progress: two tables of 100 rows sharing no key record 200
  // rows against a total of 100.
  Merge merge(comparison, progress, std::max(left->rowCount, right->rowCount), cancel);
  if (!merge.run(leftSide, rightSide, error)) return fail(error);
  if (!comparison.diffStore->finish(error)) return fail(error);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();

  // A matched pair counts once. With 10 left rows, 12 right rows and 9 pairs, there is 1 leftOnly
  // and 3 rightOnly, so the total is 13.
  const std::uint64_t total =
      comparison.sameCount + comparison.changedCount + comparison.leftOnlyCount + comparison.rightOnlyCount;
  Json summary = {{"leftTable", textJson(comparison.leftTable)},
                  {"rightTable", textJson(comparison.rightTable)},
                  {"columns", comparison.mergedColumns},
                  {"primaryKey", comparison.keyColumns},
                  {"totalRows", total},
                  {"counts",
                   {{"same", comparison.sameCount},
                    {"changed", comparison.changedCount},
                    {"leftOnly", comparison.leftOnlyCount},
                    {"rightOnly", comparison.rightOnlyCount}}},
                  {"elapsedMs", elapsed}};
  // Holds one role per entry of "columns", in the same order.
  if (!options.comparesEverything()) summary["columnRoles"] = std::move(columnRoles);
  return summary;
}

}  // namespace zt::sqlite
