/*
 * Turns table rows and row differences into INSERT, UPDATE and DELETE text without running any of
 * it. writeInsertRows copies a whole table, while writeDataSync compares two keyed tables through
 * writeKeyedChanges, called once for in-place updates or twice for deletions followed by
 * insertions. writeKeyedChanges reads both tables in key order, lets mergeOrdered pair the rows,
 * and builds the statements in a visitor. A failed read returns false with error set; a failed
 * write sets no error, so callers must also ask output.failed().
 */
#include "sqlite_diff/row_statements.h"

#include <vector>

#include "sqlite_diff/ordered_merge.h"
#include "sqlite_diff/sql_literal.h"
#include "sqlite_diff/value_compare.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

std::vector<std::string> columnNames(const SqliteTable& table) {
  std::vector<std::string> names;
  names.reserve(table.columns.size());
  for (const SqliteColumn& column : table.columns) names.push_back(column.name);
  return names;
}

std::string readFailurePrefix(const std::string& tableName) { return "Cannot read rows of table " + tableName + ": "; }

bool readFailure(const SqliteConnection& connection, const std::string& tableName, std::string& error) {
  error = readFailurePrefix(tableName) + connection.errorMessage();
  return false;
}

// Steps once; false (with the error set) when SQLite reports an error rather than a row
// or the end, so a failing read is never mistaken for the end of a table.
bool stepRow(SqliteStatement& statement, const SqliteConnection& connection, const std::string& tableName,
             bool& hasRow, std::string& error) {
  int result = statement.step();
  hasRow = result == SQLITE_ROW;
  if (result == SQLITE_ROW || result == SQLITE_DONE) return true;
  return readFailure(connection, tableName, error);
}

// "INSERT INTO t (cols) VALUES (" + the literals of cells first .. first+count-1 + ");\n".
void appendInsert(std::string& line, const std::string& insertPrefix, const SqliteStatement& row, int first,
                  int count) {
  line += insertPrefix;
  for (int index = 0; index < count; ++index) {
    if (index > 0) line += ", ";
    appendSqlLiteral(line, row, first + index);
  }
  line += ");\n";
}

// Key terms of the row's cells 0 .. keys-1; a NULL key is matched with IS NULL, because
// an equality test with NULL matches nothing.
void appendKeyCondition(std::string& line, const std::vector<std::string>& quotedKeys, const SqliteStatement& row) {
  for (std::size_t index = 0; index < quotedKeys.size(); ++index) {
    if (index > 0) line += " AND ";
    line += quotedKeys[index];
    int column = static_cast<int>(index);
    if (row.isNull(column)) {
      line += " IS NULL";
    } else {
      line += " = ";
      appendSqlLiteral(line, row, column);
    }
  }
}

}  // namespace

bool writeInsertRows(const SqliteConnection& source, const SqliteTable& table, ScriptOutput& output,
                     std::uint64_t& statementCount, std::string& error) {
  // Without columns the SELECT would have an empty list, which does not parse.
  if (table.columns.empty()) return true;
  std::string columns = text::joinQuoted(columnNames(table));
  std::string tableName = text::quoteIdentifier(table.name);
  SqliteStatement select = SqliteStatement::prepare(source, "SELECT " + columns + " FROM " + tableName);
  if (!select) return readFailure(source, table.name, error);
  std::string insertPrefix = "INSERT INTO " + tableName + " (" + columns + ") VALUES (";
  int columnCount = static_cast<int>(table.columns.size());
  std::string line;
  bool hasRow = false;
  while (true) {
    if (!stepRow(select, source, table.name, hasRow, error)) return false;
    if (!hasRow) return true;
    line.clear();
    appendInsert(line, insertPrefix, select, 0, columnCount);
    output.write(line);
    ++statementCount;
    if (output.failed()) return true;  // the caller reports the write failure
  }
}

// Both tables are read through the source's key and column names, so they must share them, and the
// key needs at least one column, or the select list would begin with a comma. Deletions removes
// target rows that the source lacks or holds differently, Insertions writes the source rows that
// the target lacks or holds differently, and InPlace inserts, deletes and updates in one pass.
bool writeKeyedChanges(const SqliteConnection& source, const SqliteConnection& target, const SqliteTable& sourceTable,
                       const SqliteTable& targetTable, RowChanges changes, ScriptOutput& output,
                       std::uint64_t& statementCount, std::string& error) {
  const std::vector<std::string>& keys = sourceTable.primaryKey;
  int keyCount = static_cast<int>(keys.size());
  int columnCount = static_cast<int>(sourceTable.columns.size());
  std::vector<std::string> names = columnNames(sourceTable);
  std::vector<std::string> quotedKeys;
  for (const std::string& key : keys) quotedKeys.push_back(text::quoteIdentifier(key));
  std::vector<std::string> quotedColumns;
  for (const std::string& name : names) quotedColumns.push_back(text::quoteIdentifier(name));

  // The same collations sort both queries and compare the keys. If they differed, the merge could
  // report a row as one-sided although it has a partner.
  const std::vector<Collation> collations = sharedKeyCollations(sourceTable, targetTable);
  std::string order = keyOrderTerms(keys, collations);
  // The key values come first, then every column. With key id and columns id, name a row reads id,
  // id, name: keyCount is 1, the key is cell 0 and name is cell 1 + 1 = 2.
  std::string selected = text::joinQuoted(keys);
  for (const std::string& column : quotedColumns) selected += ", " + column;
  MergeCursor sourceRows(
      SqliteStatement::prepare(source,
                               "SELECT " + selected + " FROM " + text::quoteIdentifier(sourceTable.name) + " ORDER BY " + order),
      source, 0, readFailurePrefix(sourceTable.name));
  // A failed prepare has to be caught here, before mergeOrdered steps the cursor.
  if (!sourceRows.row()) return readFailure(source, sourceTable.name, error);
  MergeCursor targetRows(
      SqliteStatement::prepare(target,
                               "SELECT " + selected + " FROM " + text::quoteIdentifier(targetTable.name) + " ORDER BY " + order),
      target, 0, readFailurePrefix(targetTable.name));
  if (!targetRows.row()) return readFailure(target, targetTable.name, error);

  std::string targetName = text::quoteIdentifier(targetTable.name);
  std::string insertPrefix = "INSERT INTO " + targetName + " (" + text::joinQuoted(names) + ") VALUES (";
  std::string line;
  auto emit = [&] {
    output.write(line);
    ++statementCount;
    return !output.failed();  // the caller reports the write failure
  };
  auto writeInsert = [&] {
    line.clear();
    appendInsert(line, insertPrefix, sourceRows.row(), keyCount, columnCount);
    return emit();
  };
  // The target row's own key values find it under any collation; the source's equal only
  // under the key's (NOCASE 'Beta' against 'BETA') and the column's may be another.
  auto writeDelete = [&] {
    line = "DELETE FROM " + targetName + " WHERE ";
    appendKeyCondition(line, quotedKeys, targetRows.row());
    line += ";\n";
    return emit();
  };
  auto visit = [&](MergeRow row) {
    // Returning true without writing lets the merge go on past a row that this pass does not
    // handle.
    if (row == MergeRow::LeftOnly) return changes == RowChanges::Deletions || writeInsert();
    if (row == MergeRow::RightOnly) return changes == RowChanges::Insertions || writeDelete();
    bool anyChanged = false;
    for (int index = 0; index < columnCount; ++index) {
      int cell = keyCount + index;
      if (valuesEqual(sourceRows.row(), cell, targetRows.row(), cell)) continue;
      // One differing cell is enough for the split passes: the row is deleted or inserted whole,
      // so the cells after it need no look.
      if (changes == RowChanges::Deletions) return writeDelete();
      if (changes == RowChanges::Insertions) return writeInsert();
      if (anyChanged) {
        line += ", ";
      } else {
        // The assignment drops what an earlier row left in line, so only the first changed column
        // may take this branch.
        line = "UPDATE " + targetName + " SET ";
      }
      line += quotedColumns[static_cast<std::size_t>(index)] + " = ";
      appendSqlLiteral(line, sourceRows.row(), cell);
      anyChanged = true;
    }
    if (!anyChanged) return true;
    line += " WHERE ";
    appendKeyCondition(line, quotedKeys, targetRows.row());
    line += ";\n";
    return emit();
  };
  // A write failure stops the merge with error still empty and is turned into true here, so false
  // means a failed read. This works only if error is empty on entry.
  return mergeOrdered(sourceRows, targetRows, collations, visit, error) || (error.empty() && output.failed());
}

bool writeDataSync(const SqliteConnection& source, const SqliteConnection& target, const SqliteTable& sourceTable,
                   const SqliteTable& targetTable, ScriptOutput& output, std::uint64_t& statementCount,
                   std::string& error, ChangedRows changedRows) {
  // The split passes below only read, so the second finds the target unchanged and meets a
  // differing row again: first it became a DELETE, now an INSERT. If rows 1 and 2 have swapped the
  // values 'a' and 'b' of a unique column, updating row 1 alone would clash with row 2, while
  // deleting both before inserting both does not. A write failure in the first pass skips the
  // second and returns false with error empty.
  if (changedRows == ChangedRows::Update)
    return writeKeyedChanges(source, target, sourceTable, targetTable, RowChanges::InPlace, output, statementCount,
                             error);
  // Every row the target keeps is one the source has, so no unique constraint can clash
  // at any point of the run.
  return writeKeyedChanges(source, target, sourceTable, targetTable, RowChanges::Deletions, output, statementCount,
                           error) &&
         !output.failed() &&
         writeKeyedChanges(source, target, sourceTable, targetTable, RowChanges::Insertions, output, statementCount,
                           error);
}

}  // namespace zt::sqlite
