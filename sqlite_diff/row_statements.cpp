#include "sqlite_diff/row_statements.h"

#include <vector>

#include "sqlite_diff/quote_identifier.h"
#include "sqlite_diff/sql_literal.h"
#include "sqlite_diff/value_compare.h"

namespace zt::sqlite {

namespace {

std::vector<std::string> columnNames(const SqliteTable& table) {
  std::vector<std::string> names;
  names.reserve(table.columns.size());
  for (const SqliteColumn& column : table.columns) names.push_back(column.name);
  return names;
}

bool readFailure(const SqliteConnection& connection, const std::string& tableName, std::string& error) {
  error = "Cannot read rows of table " + tableName + ": " + connection.errorMessage();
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
  if (table.columns.empty()) return true;
  std::string columns = joinQuoted(columnNames(table));
  std::string tableName = quoteIdentifier(table.name);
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

namespace {

// Which statements one merge over both tables writes.
enum class MergePass {
  All,        // INSERT, UPDATE and DELETE in key order
  Deletions,  // DELETE of target-only rows and of changed rows
  Insertions  // INSERT of source-only rows and of changed rows
};

bool mergeByKey(const SqliteConnection& source, const SqliteConnection& target, const SqliteTable& sourceTable,
                const SqliteTable& targetTable, ScriptOutput& output, std::uint64_t& statementCount,
                std::string& error, MergePass pass) {
  const std::vector<std::string>& keys = sourceTable.primaryKey;
  int keyCount = static_cast<int>(keys.size());
  int columnCount = static_cast<int>(sourceTable.columns.size());
  std::vector<std::string> names = columnNames(sourceTable);
  std::vector<std::string> quotedKeys;
  for (const std::string& key : keys) quotedKeys.push_back(quoteIdentifier(key));
  std::vector<std::string> quotedColumns;
  for (const std::string& name : names) quotedColumns.push_back(quoteIdentifier(name));

  std::string order = joinQuoted(keys);
  std::string selected = order;
  for (const std::string& column : quotedColumns) selected += ", " + column;
  SqliteStatement sourceRows = SqliteStatement::prepare(
      source, "SELECT " + selected + " FROM " + quoteIdentifier(sourceTable.name) + " ORDER BY " + order);
  if (!sourceRows) return readFailure(source, sourceTable.name, error);
  SqliteStatement targetRows = SqliteStatement::prepare(
      target, "SELECT " + selected + " FROM " + quoteIdentifier(targetTable.name) + " ORDER BY " + order);
  if (!targetRows) return readFailure(target, targetTable.name, error);

  std::string targetName = quoteIdentifier(targetTable.name);
  std::string insertPrefix = "INSERT INTO " + targetName + " (" + joinQuoted(names) + ") VALUES (";
  std::string line;
  auto emit = [&] {
    output.write(line);
    ++statementCount;
  };
  auto writeInsert = [&] {
    line.clear();
    appendInsert(line, insertPrefix, sourceRows, keyCount, columnCount);
    emit();
  };
  auto writeDelete = [&] {
    line = "DELETE FROM " + targetName + " WHERE ";
    appendKeyCondition(line, quotedKeys, targetRows);
    line += ";\n";
    emit();
  };

  bool hasSource = false;
  bool hasTarget = false;
  if (!stepRow(sourceRows, source, sourceTable.name, hasSource, error)) return false;
  if (!stepRow(targetRows, target, targetTable.name, hasTarget, error)) return false;
  while ((hasSource || hasTarget) && !output.failed()) {
    int order = 0;
    if (!hasTarget) {
      order = -1;
    } else if (!hasSource) {
      order = 1;
    } else {
      for (int key = 0; key < keyCount && order == 0; ++key) order = compareValues(sourceRows, key, targetRows, key);
    }
    if (order < 0) {
      if (pass != MergePass::Deletions) writeInsert();
      if (!stepRow(sourceRows, source, sourceTable.name, hasSource, error)) return false;
      continue;
    }
    if (order > 0) {
      if (pass != MergePass::Insertions) writeDelete();
      if (!stepRow(targetRows, target, targetTable.name, hasTarget, error)) return false;
      continue;
    }
    bool anyChanged = false;
    for (int index = 0; index < columnCount; ++index) {
      int cell = keyCount + index;
      if (valuesEqual(sourceRows, cell, targetRows, cell)) continue;
      if (anyChanged) {
        line += ", ";
      } else {
        line = "UPDATE " + targetName + " SET ";
      }
      line += quotedColumns[static_cast<std::size_t>(index)] + " = ";
      appendSqlLiteral(line, sourceRows, cell);
      anyChanged = true;
    }
    if (anyChanged && pass == MergePass::Deletions) writeDelete();
    if (anyChanged && pass == MergePass::Insertions) writeInsert();
    if (anyChanged && pass == MergePass::All) {
      line += " WHERE ";
      appendKeyCondition(line, quotedKeys, sourceRows);
      line += ";\n";
      emit();
    }
    if (!stepRow(sourceRows, source, sourceTable.name, hasSource, error)) return false;
    if (!stepRow(targetRows, target, targetTable.name, hasTarget, error)) return false;
  }
  return true;
}

}  // namespace

bool writeDataSync(const SqliteConnection& source, const SqliteConnection& target, const SqliteTable& sourceTable,
                   const SqliteTable& targetTable, ScriptOutput& output, std::uint64_t& statementCount,
                   std::string& error, ChangedRows changedRows) {
  if (changedRows == ChangedRows::Update)
    return mergeByKey(source, target, sourceTable, targetTable, output, statementCount, error, MergePass::All);
  // Every row the target keeps is one the source has, so no unique constraint can clash
  // at any point of the run.
  return mergeByKey(source, target, sourceTable, targetTable, output, statementCount, error, MergePass::Deletions) &&
         !output.failed() &&
         mergeByKey(source, target, sourceTable, targetTable, output, statementCount, error, MergePass::Insertions);
}

}  // namespace zt::sqlite
