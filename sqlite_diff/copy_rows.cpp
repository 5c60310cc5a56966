/*
 * Copies chosen rows of the active comparison from one side's table to the other inside one
 * transaction. copyRows resolves the rows from the diff store, makes a backup when the side has
 * none yet, opens its own writable connection and hands each row to a RowWriter, which reads from
 * the source and inserts, updates or deletes on the target. The order matters: the request is
 * checked and its rows are found before the backup, and the statements are prepared before the
 * transaction begins. After the commit the comparison is run again, because the stored rows
 * describe the old target.
 */
#include "sqlite_diff/copy_rows.h"

#include <optional>
#include <unordered_set>

#include "sqlite_diff/cell_json.h"
#include "sqlite_diff/diff_page.h"
#include "sqlite_diff/sync_apply.h"
#include "sqlite_diff/table_compare.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

// How long the target connection waits for a lock another connection holds before SQLite reports
// it busy.
constexpr int kBusyTimeoutMs = 5000;

Json errorResult(const std::string& message) { return Json{{"error", message}}; }

// Where one side's row is found again: by its rowid, or by the key text the store kept.
struct RowAddress {
  bool present = false;
  std::int64_t rowid = 0;
  std::string keyText;
};

// status keeps the comparison's words for left and right, while source and target are already
// turned to the direction of the copy.
struct RowToCopy {
  std::int64_t seq = 0;
  std::string status;
  RowAddress source;
  RowAddress target;
};

// Binds an address to the locator's parameters ?1, ?2, ...
bool bindAddress(SqliteStatement& statement, bool hasRowid, const RowAddress& address) {
  if (hasRowid) return statement.bindInt64(1, address.rowid) == SQLITE_OK;
  return bindRowKey(statement, address.keyText);
}

// The rows asked for, read from the store before anything is written. A row asked for twice
// is written once: a second insert would duplicate it, or fail on the target's key.
bool readRows(const TableComparison& comparison, bool leftToRight, const std::vector<std::int64_t>& seqs,
              std::vector<RowToCopy>& rows, std::string& error) {
  const SqliteConnection& store = comparison.diffStore->connection();
  SqliteStatement find = SqliteStatement::prepare(
      store, "SELECT status, left_rowid, right_rowid, left_pk, right_pk FROM diff_rows WHERE seq = ?");
  if (!find) {
    error = store.errorMessage();
    return false;
  }
  std::unordered_set<std::int64_t> seen;
  for (std::int64_t seq : seqs) {
    if (!seen.insert(seq).second) continue;
    // A statement that has been stepped must be reset before SQLite accepts new bindings.
    find.reset();
    find.bindInt64(1, seq);
    if (find.step() != SQLITE_ROW) {
      // One unknown seq refuses the whole request; nothing has been written yet.
      error = "Row " + std::to_string(seq) + " is not in the comparison.";
      return false;
    }
    RowAddress left{!find.isNull(1) || !find.isNull(3), find.columnInt64(1), find.columnText(3)};
    RowAddress right{!find.isNull(2) || !find.isNull(4), find.columnInt64(2), find.columnText(4)};
    rows.push_back(RowToCopy{seq, find.columnText(0), leftToRight ? left : right, leftToRight ? right : left});
  }
  return true;
}

// The statements of one copy, prepared on the target connection: the source's values bound
// after the locator's parameters, one per column both tables have.
class RowWriter {
 public:
  RowWriter(const TableComparison& comparison, const SqliteTable& source, const SqliteTable& target,
            bool leftToRight)
      : sourceHasRowid(source.hasRowid), targetHasRowid(target.hasRowid) {
    const std::vector<int>& sourceIndex = leftToRight ? comparison.leftColumnIndex : comparison.rightColumnIndex;
    const std::vector<int>& targetIndex = leftToRight ? comparison.rightColumnIndex : comparison.leftColumnIndex;
    for (std::size_t merged = 0; merged < comparison.mergedColumns.size(); ++merged) {
      // A negative index marks a merged column that a side lacks; a column needs both sides to be
      // copied.
      if (sourceIndex[merged] < 0 || targetIndex[merged] < 0) continue;
      sourceColumns.push_back(sourceIndex[merged]);
      targetNames.push_back(text::quoteIdentifier(target.columns[static_cast<std::size_t>(targetIndex[merged])].name));
    }
    const std::string locator = rowLocator(comparison, target);
    locatorParameters = target.hasRowid ? 1 : static_cast<int>(comparison.keyColumns.size());
    const std::string table = text::quoteIdentifier(target.name);
    std::string names;
    std::string values;
    std::string assignments;
    for (std::size_t index = 0; index < targetNames.size(); ++index) {
      // With a two-column key the locator owns ?1 and ?2 and the first value is ?3; with a rowid
      // the first value is ?2.
      const std::string parameter = "?" + std::to_string(locatorParameters + 1 + static_cast<int>(index));
      names += (index ? ", " : "") + targetNames[index];
      values += (index ? ", " : "") + parameter;
      assignments += (index ? ", " : "") + targetNames[index] + " = " + parameter;
    }
    // The insert uses the same numbers as the update although it has no locator; SQLite accepts
    // the gap below them, and write can bind the values of both statements alike.
    insertSql = "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
    updateSql = "UPDATE " + table + " SET " + assignments + locator;
    deleteSql = "DELETE FROM " + table + locator;
    fetchSql = buildRowFetch(comparison, source);
  }

  // The fetch belongs to the source connection, the three writing statements to the target's. A
  // name or schema problem therefore shows up here, before the transaction.
  bool prepare(const SqliteConnection& sourceDb, const SqliteConnection& targetDb, std::string& error) {
    fetch = SqliteStatement::prepare(sourceDb, fetchSql);
    if (!fetch) {
      error = "Source query failed: " + sourceDb.errorMessage();
      return false;
    }
    insert = SqliteStatement::prepare(targetDb, insertSql);
    update = SqliteStatement::prepare(targetDb, updateSql);
    remove = SqliteStatement::prepare(targetDb, deleteSql);
    if (!insert || !update || !remove) {
      error = targetDb.errorMessage();
      return false;
    }
    return true;
  }

  // Writes one row as its status asks, counting what was written.
  bool write(const RowToCopy& row, const std::string& sourceOnly, const std::string& targetOnly,
             const SqliteConnection& targetDb, Json& counts, std::string& error) {
    // Reads the target's latest error, so it must run before another call on that connection
    // replaces it.
    const auto failed = [&](const char* what) {
      error = std::string(what) + " of row " + std::to_string(row.seq) + " failed: " + targetDb.errorMessage();
      return false;
    };
    if (row.status == targetOnly) {
      remove.reset();
      if (!bindAddress(remove, targetHasRowid, row.target) || remove.step() != SQLITE_DONE) return failed("Delete");
      counts["deleted"] = counts["deleted"].get<std::int64_t>() + 1;
      return true;
    }
    const bool inserting = row.status == sourceOnly;
    if (!inserting && row.status != "changed") return true;  // nothing differs
    // The values are bound as copies, so the source's read ends before the target is written.
    fetch.reset();
    if (!bindAddress(fetch, sourceHasRowid, row.source) || fetch.step() != SQLITE_ROW) {
      error = "Row " + std::to_string(row.seq) + " is no longer in the source.";
      return false;
    }
    SqliteStatement& statement = inserting ? insert : update;
    statement.reset();
    // Reset keeps old bindings, so they are cleared lest one row's values reach the next.
    sqlite3_clear_bindings(statement.get());
    // An insert has no row to find, so its locator parameters stay unbound.
    if (!inserting && !bindAddress(statement, targetHasRowid, row.target)) return failed("Update");
    // sqlite3_bind_value passes the cell with its SQLite type, so blobs, NULL and large integers
    // cross without a text or JSON form.
    for (std::size_t index = 0; index < sourceColumns.size(); ++index)
      sqlite3_bind_value(statement.get(), locatorParameters + 1 + static_cast<int>(index),
                         sqlite3_column_value(fetch.get(), sourceColumns[index]));
    fetch.reset();
    if (statement.step() != SQLITE_DONE) return failed(inserting ? "Insert" : "Update");
    const char* counted = inserting ? "inserted" : "updated";
    counts[counted] = counts[counted].get<std::int64_t>() + 1;
    return true;
  }

 private:
  bool sourceHasRowid;
  bool targetHasRowid;
  std::vector<int> sourceColumns;  // in the source table's own column order
  std::vector<std::string> targetNames;
  // Count of leading parameters kept for the target's locator; it follows the target's form even
  // when the source is addressed differently.
  int locatorParameters = 1;
  std::string insertSql;
  std::string updateSql;
  std::string deleteSql;
  std::string fetchSql;
  SqliteStatement fetch;
  SqliteStatement insert;
  SqliteStatement update;
  SqliteStatement remove;
};

// A side whose rows cannot be found one by one: neither a rowid nor a key pairs them.
bool addressable(const TableComparison& comparison, const SqliteTable& table) {
  // True when the rows can be found. A table with a rowid needs no key; one without needs at least
  // one key column.
  return table.hasRowid || !comparison.keyColumns.empty();
}

}  // namespace

Json copyRows(SqliteSession& session, const std::string& direction, const std::string& table,
              const std::vector<std::int64_t>& seqs) {
  TableComparison& comparison = session.comparison;
  if (!session.isOpen()) return errorResult("No databases currently opened.");
  if (!comparison.active()) return errorResult("No active table comparison.");
  // Either side's name is accepted, since the compared tables may be named differently; the tables
  // used below come from the comparison, not from this argument.
  if (table != comparison.leftTable && table != comparison.rightTable)
    return errorResult("The table " + table + " is not the one being compared.");
  const bool leftToRight = direction == "leftToRight";
  const Side sourceSide = leftToRight ? Side::Left : Side::Right;
  const Side targetSide = leftToRight ? Side::Right : Side::Left;
  const SqliteTable* source = session.findTable(sourceSide, leftToRight ? comparison.leftTable : comparison.rightTable);
  const SqliteTable* target = session.findTable(targetSide, leftToRight ? comparison.rightTable : comparison.leftTable);
  if (!source || !target) return errorResult("Table metadata missing.");
  if (!addressable(comparison, *source) || !addressable(comparison, *target))
    return errorResult("Rows of " + table + " cannot be copied one by one: it has neither a rowid nor a primary key both sides share.");

  std::string error;
  std::vector<RowToCopy> rows;
  // Runs before the backup, so an unknown row costs none.
  if (!readRows(comparison, leftToRight, seqs, rows, error)) return errorResult(error);

  const std::string targetPath = session.path(targetSide);
  std::string& backupPath = leftToRight ? session.rightBackupPath : session.leftBackupPath;
  // The path kept in the session marks a side as backed up: later copies to that side skip this
  // step and report the same path. It is stored only on success, so a failed backup is tried again
  // next time.
  if (backupPath.empty()) {
    std::string made;
    if (!backUpTarget(targetPath, made, error)) return errorResult("Backup failed (target untouched): " + error);
    backupPath = made;
  }
  const auto failure = [&](const std::string& message) { return Json{{"error", message}, {"backupPath", backupPath}}; };

  SqliteConnection targetDb = SqliteConnection::open(targetPath, SQLITE_OPEN_READWRITE, error, "Cannot open target DB RW");
  if (!targetDb) return failure(error);
  sqlite3_busy_timeout(targetDb.get(), kBusyTimeoutMs);
  RowWriter writer(comparison, *source, *target, leftToRight);
  if (!writer.prepare(session.connection(sourceSide), targetDb, error)) return failure("Copy failed (target untouched): " + error);
  // IMMEDIATE takes the write lock now, so a busy target is reported before a row is written.
  if (!targetDb.exec("BEGIN IMMEDIATE;", &error)) return failure("Copy failed (target untouched): " + error);
  Json counts = {{"inserted", 0}, {"updated", 0}, {"deleted", 0}};
  // For a copy from right to left the source's own rows are the ones marked rightOnly.
  const std::string sourceOnly = leftToRight ? "leftOnly" : "rightOnly";
  const std::string targetOnly = leftToRight ? "rightOnly" : "leftOnly";
  bool written = true;
  for (const RowToCopy& row : rows)
    if (!(written = writer.write(row, sourceOnly, targetOnly, targetDb, counts, error))) break;
  // COMMIT can fail as well and then takes the same rollback path.
  if (written) written = targetDb.exec("COMMIT;", &error);
  if (!written) {
    // Called without &error, so the message keeps the first cause.
    targetDb.exec("ROLLBACK;");
    return failure("Copy rolled back: " + error);
  }
  targetDb.close();

  // The target's rows changed under the comparison: it is made again, as it was asked for.
  for (SqliteTable& changed : leftToRight ? session.rightTables : session.leftTables)
    if (&changed == target)
      changed.rowCount += counts["inserted"].get<std::int64_t>() - counts["deleted"].get<std::int64_t>();
  // Copied out first: comparison is a reference into the session that compareTable is about to
  // work on, so its own fields must not be the arguments.
  const std::string leftTable = comparison.leftTable;
  const std::string rightTable = comparison.rightTable;
  const TableCompareOptions options = comparison.options;
  Json summary = compareTable(session, leftTable, rightTable, {}, options);
  return Json{{"ok", true},
              {"direction", leftToRight ? "leftToRight" : "rightToLeft"},
              {"targetPath", targetPath},
              {"backupPath", backupPath},
              {"counts", std::move(counts)},
              {"summary", std::move(summary)}};
}

}  // namespace zt::sqlite
