#include "sqlite_diff/schema_loader.h"

#include <algorithm>
#include <set>
#include <utility>

#include "text/ascii_case.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

bool isWordByte(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '_';
}

bool isSpaceByte(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' ||
         character == '\f';
}

// table_info returns name, type, notnull, default and pk in columns 1 to 5. pk is 0 outside the
// key and otherwise the 1-based place within it, which can differ from declaration order: for t(a,
// b, PRIMARY KEY(b, a)), a reports 2 and b reports 1, so the sort yields b, a.
void readColumns(const SqliteConnection& connection, SqliteTable& table) {
  SqliteStatement info = SqliteStatement::prepare(connection, "PRAGMA table_info(" + text::quoteIdentifier(table.name) + ")");
  if (!info) {
    table.loadError = connection.errorMessage();
    return;
  }
  std::vector<std::pair<std::int64_t, std::string>> keyParts;
  while (info.step() == SQLITE_ROW) {
    SqliteColumn column;
    column.name = info.columnText(1);
    column.type = info.columnText(2);
    column.notNull = info.columnInt64(3) != 0;
    if (!info.isNull(4)) column.defaultValue = info.columnText(4);
    std::int64_t ordinal = info.columnInt64(5);
    if (ordinal > 0) keyParts.emplace_back(ordinal, column.name);
    table.columns.push_back(std::move(column));
  }
  std::stable_sort(keyParts.begin(), keyParts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& part : keyParts) table.primaryKey.push_back(std::move(part.second));
  // Keeps keyCollations as long as primaryKey, so one position serves both. BINARY stays where no
  // key index is listed, as for an INTEGER PRIMARY KEY, whose key is the rowid itself.
  table.keyCollations.assign(table.primaryKey.size(), Collation::Binary);
}

Collation collationNamed(const std::string& name) {
  const std::string folded = text::lowerAscii(name);
  if (folded == "nocase") return Collation::NoCase;
  if (folded == "rtrim") return Collation::Rtrim;
  return Collation::Binary;
}

// The key's uniqueness holds under the collations of its own index, which can differ
// from the columns' (PRIMARY KEY(code COLLATE NOCASE)); rows pair under those.
void readKeyCollations(const SqliteConnection& connection, const std::string& indexName, SqliteTable& table) {
  SqliteStatement info = SqliteStatement::prepare(connection, "PRAGMA index_xinfo(" + text::quoteIdentifier(indexName) + ")");
  while (info && info.step() == SQLITE_ROW) {
    if (info.columnInt64(5) == 0 || info.isNull(2)) continue;  // a stored column or the rowid, not the key
    // The place found in primaryKey is also the place to set in keyCollations, so readColumns must
    // have filled both before this runs.
    auto key = std::find(table.primaryKey.begin(), table.primaryKey.end(), info.columnText(2));
    if (key != table.primaryKey.end())
      table.keyCollations[static_cast<std::size_t>(key - table.primaryKey.begin())] = collationNamed(info.columnText(4));
  }
}

// Single-column unique indexes mark their column unique; the primary key's own index
// gives the key's collations.
void readIndexes(const SqliteConnection& connection, SqliteTable& table) {
  SqliteStatement indexes = SqliteStatement::prepare(connection, "PRAGMA index_list(" + text::quoteIdentifier(table.name) + ")");
  if (!indexes) return;
  std::vector<std::string> uniqueNames;
  while (indexes.step() == SQLITE_ROW) {
    // Column 3 of index_list is the index's origin, "pk" for the primary key. Skipping on here
    // keeps the key's index out of uniqueNames, so being the key does not by itself mark a column
    // unique.
    if (indexes.columnText(3) == "pk") {
      readKeyCollations(connection, indexes.columnText(1), table);
      continue;
    }
    if (indexes.columnInt64(2) == 0) continue;
    SqliteStatement info =
        SqliteStatement::prepare(connection, "PRAGMA index_info(" + text::quoteIdentifier(indexes.columnText(1)) + ")");
    if (!info) continue;
    std::vector<std::string> names;
    while (info.step() == SQLITE_ROW)
      if (!info.isNull(2)) names.push_back(info.columnText(2));
    if (names.size() == 1) uniqueNames.push_back(std::move(names.front()));
  }
  for (SqliteColumn& column : table.columns)
    if (std::find(uniqueNames.begin(), uniqueNames.end(), column.name) != uniqueNames.end()) column.unique = true;
}

// COUNT(*) yields exactly one row, so any other outcome is a failure. A spent budget is the
// expected one: it sets rowCountUnknown and leaves the table usable with rowCount 0. Without a
// budget, or with time left, SQLite's message goes to loadError.
void countRows(const SqliteConnection& connection, SqliteTable& table, QueryBudget* budget) {
  SqliteStatement count = SqliteStatement::prepare(connection, "SELECT COUNT(*) FROM " + text::quoteIdentifier(table.name));
  if (!count || count.step() != SQLITE_ROW) {
    if (budget && budget->spent()) {
      table.rowCountUnknown = true;
    } else {
      table.loadError = connection.errorMessage();
    }
    return;
  }
  table.rowCount = count.columnInt64(0);
}

// Folded names of the modules this build of SQLite offers; empty when it cannot say.
std::set<std::string> availableModules(const SqliteConnection& connection) {
  std::set<std::string> modules;
  // If this query cannot be prepared, the set stays empty, which loadSchema takes as "unknown" and
  // not as "no modules".
  SqliteStatement list = SqliteStatement::prepare(connection, "SELECT name FROM pragma_module_list");
  while (list && list.step() == SQLITE_ROW) modules.insert(text::lowerAscii(list.columnText(0)));
  return modules;
}

void readObjects(const SqliteConnection& connection, SqliteTable& table) {
  // Indexes that SQLite creates for UNIQUE and PRIMARY KEY constraints have NULL sql and are left
  // out; they come into being with the CREATE TABLE text itself.
  SqliteStatement objects = SqliteStatement::prepare(
      connection,
      "SELECT type, name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ? AND sql IS "
      "NOT NULL ORDER BY type, name");
  if (!objects) return;
  objects.bindText(1, table.name);
  while (objects.step() == SQLITE_ROW)
    table.objects.push_back(SchemaObject{objects.columnText(0), objects.columnText(1), objects.columnText(2)});
}

}  // namespace

// Searches a lower-cased copy but cuts the result from the original, so the module keeps its
// written case; this relies on folding leaving byte positions unchanged. For "CREATE VIRTUAL TABLE
// t USING fts5(x)", "using " is found at 23, the name starts at 29 and ends at 33 before the
// parenthesis, giving "fts5".
std::optional<std::string> virtualModuleOf(const std::optional<std::string>& sql) {
  if (!sql) return std::nullopt;
  const std::string folded = text::lowerAscii(*sql);
  if (folded.size() < 20) return std::nullopt;
  const std::size_t create = folded.find("create virtual table");
  if (create == std::string::npos) return std::nullopt;
  std::size_t position = folded.find("using ", create);
  if (position == std::string::npos) return std::string("virtual");
  position += 6;
  while (position < folded.size() && isSpaceByte(folded[position])) ++position;
  std::size_t end = position;
  while (end < folded.size() && isWordByte(folded[end])) ++end;
  // No word byte follows USING, as with a quoted module name, so the placeholder is returned.
  if (end == position) return std::string("virtual");
  return sql->substr(position, end - position);
}

bool loadSchema(const SqliteConnection& connection, std::vector<SqliteTable>& tables, std::string& error,
                QueryBudget* budget) {
  tables.clear();
  SqliteStatement catalog = SqliteStatement::prepare(
      connection,
      "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%' "
      "ORDER BY name");
  if (!catalog) {
    error = connection.errorMessage();
    return false;
  }
  while (catalog.step() == SQLITE_ROW) {
    SqliteTable table;
    table.name = catalog.columnText(0);
    table.type = catalog.columnText(1);
    if (!catalog.isNull(2)) table.sql = catalog.columnText(2);
    table.virtualModule = virtualModuleOf(table.sql);
    tables.push_back(std::move(table));
  }
  const std::set<std::string> modules = availableModules(connection);
  for (SqliteTable& table : tables) {
    // A module counts as missing only when the module list is known, the name was readable and the
    // folded name is not listed. Virtual tables are then left without columns or a count, so no
    // query here runs against their module.
    if (table.isVirtual()) {
      table.moduleMissing =
          !modules.empty() && *table.virtualModule != "virtual" && !modules.count(text::lowerAscii(*table.virtualModule));
      continue;
    }
    if (budget) budget->restart();  // each object gets the whole budget
    readColumns(connection, table);
    const bool readable = !table.loadError.has_value();
    if (table.type == "table" && readable) readIndexes(connection, table);
    // Preparing is enough for the probe: SQLite resolves _rowid_ while compiling, so a WITHOUT
    // ROWID table fails here and no row is read. Views are not probed and get false.
    if (table.type == "table" && readable)
      table.hasRowid = static_cast<bool>(
          SqliteStatement::prepare(connection, "SELECT _rowid_ FROM " + text::quoteIdentifier(table.name) + " LIMIT 0"));
    else
      table.hasRowid = false;
    if (readable) countRows(connection, table, budget);
  }
  // The last count may have used up its budget, so the index and trigger queries start on a fresh
  // one, shared by all tables.
  if (budget) budget->restart();
  for (SqliteTable& table : tables) readObjects(connection, table);
  return true;
}

}  // namespace zt::sqlite
