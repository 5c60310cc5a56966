#include "sqlite_diff/migration_script.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/open_inputs.h"
#include "platform/output_file.h"
#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/definition_text.h"
#include "sqlite_diff/row_statements.h"
#include "sqlite_diff/schema_loader.h"
#include "sqlite_diff/sql_literal.h"
#include "sqlite_diff/structure_compare.h"
#include "text/ascii_case.h"
#include "text/name_pairing.h"
#include "text/sql_quoting.h"

namespace zt::sqlite {

namespace {

constexpr std::size_t kReplyScriptLimit = 65536;

struct TablePair {
  const SqliteTable* source = nullptr;
  const SqliteTable* target = nullptr;
  const SqliteTable& first() const { return source ? *source : *target; }
};

// Source entries in source order with their exact or case-folded partner, then the
// target entries left over, in target order.
std::vector<TablePair> pairTables(const std::vector<SqliteTable>& sources, const std::vector<SqliteTable>& targets) {
  std::vector<TablePair> pairs;
  for (const text::NamePair& names : text::pairNames(sources, targets, &SqliteTable::name))
    pairs.push_back({names.left ? &sources[*names.left] : nullptr, names.right ? &targets[*names.right] : nullptr});
  return pairs;
}

// Text for a comment line: a line feed would end the comment and turn the rest of a name
// or path into SQL, so line breaks become spaces.
std::string commentText(std::string_view text) {
  std::string safe(text);
  std::replace(safe.begin(), safe.end(), '\n', ' ');
  std::replace(safe.begin(), safe.end(), '\r', ' ');
  return safe;
}

// Drops whatever the target entry is: a table paired with a view of the same name must
// go with the statement of its own kind.
std::string dropStatement(const SqliteTable& target) {
  return std::string(target.type == "view" ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ") +
         text::quoteIdentifier(target.name) + ";\n";
}

bool sameObject(const SchemaObject& a, const SchemaObject& b) {
  return a.type == b.type && a.name == b.name && a.sql == b.sql;
}

bool hasSameObject(const SqliteTable& table, const SchemaObject& object) {
  return std::any_of(table.objects.begin(), table.objects.end(),
                     [&](const SchemaObject& other) { return sameObject(other, object); });
}

// A unique index or constraint besides the primary key (PRAGMA index_list: unique, origin
// not "pk"); an unreadable list counts as one, the safe way round.
bool hasUniqueIndex(const SqliteConnection& connection, const std::string& tableName) {
  SqliteStatement list = SqliteStatement::prepare(connection, "PRAGMA index_list(" + text::quoteIdentifier(tableName) + ")");
  if (!list) return true;
  while (list.step() == SQLITE_ROW)
    if (list.columnInt64(2) != 0 && list.columnText(3) != "pk") return true;
  return false;
}

// A rowid table whose primary key is not the rowid accepts NULL in its key columns, and
// NULLs never collide, so two rows can share a key that "IS NULL" matches both of. Such
// rows cannot be told apart by key; the table is then copied whole.
bool hasRepeatedKey(const SqliteConnection& connection, const SqliteTable& table) {
  if (!table.hasRowid || table.primaryKey.empty()) return false;
  if (table.primaryKey.size() == 1) {
    const SqliteColumn* column = table.findColumn(table.primaryKey.front());
    if (column && text::lowerAscii(column->type) == "integer") return false;  // the rowid itself: never NULL
  }
  std::string keys = text::joinQuoted(table.primaryKey);
  SqliteStatement probe =
      SqliteStatement::prepare(connection, "SELECT 1 FROM " + text::quoteIdentifier(table.name) + " GROUP BY " + keys +
                                               " HAVING COUNT(*) > 1 LIMIT 1");
  return !probe || probe.step() != SQLITE_DONE;
}

std::vector<std::string> columnNames(const SqliteTable& table) {
  std::vector<std::string> names;
  for (const SqliteColumn& column : table.columns) names.push_back(column.name);
  return names;
}

class ScriptWriter {
 public:
  ScriptWriter(SqliteSession& session, bool rightToLeft, bool includeDrops, ScriptOutput& output,
               std::uint64_t& statementCount)
      : session(session),
        rightToLeft(rightToLeft),
        includeDrops(includeDrops),
        output(output),
        count(statementCount),
        source(rightToLeft ? session.rightDb : session.leftDb),
        target(rightToLeft ? session.leftDb : session.rightDb) {}

  std::string run();

 private:
  // A CREATE text made safe to run: exactly one complete statement, terminated. The
  // catalog text is data of the source file, and a second statement hidden after the
  // first would otherwise run on the target as well.
  std::optional<std::string> createText(const std::string& ownerName, const std::string& sql);
  bool writeCreate(const std::string& ownerName, const std::string& sql);
  bool writeObjectCreates(const SqliteTable& table, const SqliteTable* except, bool recreateTriggers);
  bool writeTablePair(const TablePair& pair);
  bool writeInPlace(const SqliteTable& sourceTable, const SqliteTable& targetTable);
  bool writeDefinitionRebuild(const SqliteTable& sourceTable, const SqliteTable& targetTable);
  bool writeLeftAlone(const TablePair& pair);
  bool pairsByKey(const SqliteTable& sourceTable, const SqliteTable& targetTable) const;
  std::string unusedName(const std::string& base) const;
  bool writeShadowPair(const TablePair& pair);
  bool writeViewPair(const TablePair& pair);
  bool copyRows(const SqliteTable& sourceTable);
  bool writeFullCopy(const SqliteTable& sourceTable, const std::string& targetName);
  bool writeSequenceSync();
  bool writeSyncBody(const SqliteTable& sourceTable, const SqliteTable& targetTable);
  void statement(const std::string& text) {
    output.write(text);
    ++count;
  }
  bool ok() const { return error.empty() && !output.failed(); }
  std::string ownerOf(const std::string& shadowName) const;

  SqliteSession& session;
  bool rightToLeft;
  bool includeDrops;
  ScriptOutput& output;
  std::uint64_t& count;
  const SqliteConnection& source;
  const SqliteConnection& target;
  std::set<std::string> shadowNames;
  std::set<std::string> aloneNames;              // storage of virtual tables whose module is missing
  std::set<std::string> recreatedVirtualTables;  // folded names whose storage starts afresh
  std::vector<std::string> sourceVirtualTables;  // folded names
  std::uint64_t statementsBeforeTables = 0;
  std::string error;
};

std::optional<std::string> ScriptWriter::createText(const std::string& ownerName, const std::string& sql) {
  std::string terminated = ensureSemicolon(sql);
  bool single = !terminated.empty() && sqlite3_complete(terminated.c_str()) == 1;
  for (std::size_t position = terminated.find(';'); single && position + 1 < terminated.size();
       position = terminated.find(';', position + 1))
    if (sqlite3_complete(terminated.substr(0, position + 1).c_str()) == 1) single = false;
  if (!single) {
    error = "The CREATE text of " + ownerName + " is not a single SQL statement.";
    return std::nullopt;
  }
  return terminated;
}

bool ScriptWriter::writeCreate(const std::string& ownerName, const std::string& sql) {
  std::optional<std::string> text = createText(ownerName, sql);
  if (!text) return false;
  statement(*text + "\n");
  return true;
}

// The source table's indexes and triggers, except those `except` already has unchanged;
// with recreateTriggers, triggers are written even then (they were dropped beforehand).
bool ScriptWriter::writeObjectCreates(const SqliteTable& table, const SqliteTable* except, bool recreateTriggers) {
  for (const SchemaObject& object : table.objects) {
    bool keep = except && hasSameObject(*except, object) && !(recreateTriggers && object.type == "trigger");
    if (!keep && !writeCreate(object.name, object.sql)) return false;
  }
  return true;
}

bool ScriptWriter::copyRows(const SqliteTable& sourceTable) {
  return writeInsertRows(source, sourceTable, output, count, error);
}

bool ScriptWriter::writeFullCopy(const SqliteTable& sourceTable, const std::string& targetName) {
  statement("DELETE FROM " + text::quoteIdentifier(targetName) + ";\n");
  return copyRows(sourceTable);
}

// Rows can be matched by key when both tables have the same name, primary key and column
// names, and no key is held by two rows.
bool ScriptWriter::pairsByKey(const SqliteTable& sourceTable, const SqliteTable& targetTable) const {
  if (sourceTable.primaryKey.empty() || sourceTable.primaryKey != targetTable.primaryKey ||
      sourceTable.name != targetTable.name)
    return false;
  std::vector<std::string> sourceNames = columnNames(sourceTable);
  std::vector<std::string> targetNames = columnNames(targetTable);
  std::sort(sourceNames.begin(), sourceNames.end());
  std::sort(targetNames.begin(), targetNames.end());
  return sourceNames == targetNames && !hasRepeatedKey(source, sourceTable) && !hasRepeatedKey(target, targetTable);
}

bool ScriptWriter::writeSyncBody(const SqliteTable& sourceTable, const SqliteTable& targetTable) {
  if (!pairsByKey(sourceTable, targetTable)) return writeFullCopy(sourceTable, targetTable.name);
  ChangedRows changedRows = hasUniqueIndex(target, targetTable.name) ? ChangedRows::Replace : ChangedRows::Update;
  return writeDataSync(source, target, sourceTable, targetTable, output, count, error, changedRows);
}

// A name for a scratch table that no table, view, index or trigger of either side has.
std::string ScriptWriter::unusedName(const std::string& base) const {
  std::set<std::string> taken;
  for (const std::vector<SqliteTable>* tables : {&session.leftTables, &session.rightTables})
    for (const SqliteTable& table : *tables) {
      taken.insert(text::lowerAscii(table.name));
      for (const SchemaObject& object : table.objects) taken.insert(text::lowerAscii(object.name));
    }
  std::string name = base;
  for (int suffix = 1; taken.count(text::lowerAscii(name)); ++suffix) name = base + "_" + std::to_string(suffix);
  return name;
}

// A table whose columns stay but whose definition changed (a constraint, a collation, a
// reference, WITHOUT ROWID, the column order) is made anew from the source's CREATE text,
// and the rows the source shares with it are copied inside the database rather than
// written out. Only rows equal to source rows are kept, and they go in before the source's
// new and changed rows, so no constraint of the new definition can refuse any of them.
// The old table is renamed out of the way in legacy mode, which leaves every reference to
// its name (foreign keys, views, triggers of other tables) as it is.
bool ScriptWriter::writeDefinitionRebuild(const SqliteTable& sourceTable, const SqliteTable& targetTable) {
  const std::string name = text::quoteIdentifier(targetTable.name);
  const std::string old = text::quoteIdentifier(unusedName("__zt_old_" + targetTable.name));
  const std::string columns = text::joinQuoted(columnNames(sourceTable));
  output.write("-- Rebuild table " + commentText(sourceTable.name) + " (definition changed)\n");
  for (const SchemaObject& object : targetTable.objects)
    if (object.type == "trigger") statement("DROP TRIGGER IF EXISTS " + text::quoteIdentifier(object.name) + ";\n");
  if (!writeKeyedChanges(source, target, sourceTable, targetTable, RowChanges::Deletions, output, count, error))
    return false;
  output.write("PRAGMA legacy_alter_table = ON;\n");
  statement("ALTER TABLE " + name + " RENAME TO " + old + ";\n");
  output.write("PRAGMA legacy_alter_table = OFF;\n");
  if (!writeCreate(sourceTable.name, *sourceTable.sql)) return false;
  statement("INSERT INTO " + name + " (" + columns + ") SELECT " + columns + " FROM " + old + ";\n");
  statement("DROP TABLE " + old + ";\n");
  if (!writeKeyedChanges(source, target, sourceTable, targetTable, RowChanges::Insertions, output, count, error) ||
      !writeObjectCreates(sourceTable, nullptr, false))
    return false;
  output.write("PRAGMA foreign_key_check(" + name + ");\n\n");
  return true;
}

// A virtual table whose module this build lacks can be neither read, created nor dropped
// here; the script says so and goes on with the rest.
bool ScriptWriter::writeLeftAlone(const TablePair& pair) {
  const SqliteTable& table = pair.source && pair.source->moduleMissing ? *pair.source : *pair.target;
  output.write("-- Virtual table " + commentText(table.name) + " left alone: module " +
               commentText(table.virtualModule.value_or("virtual")) + " is not available\n\n");
  return true;
}

bool ScriptWriter::writeInPlace(const SqliteTable& sourceTable, const SqliteTable& targetTable) {
  bool dataDiffers = !probeDataSame(source, sourceTable, target, targetTable);
  // Statements on the table fire its triggers, and a target-only unique index could
  // reject rows the source holds, so the old objects go before the data statements and
  // every trigger is put back only after them.
  for (const SchemaObject& object : targetTable.objects) {
    bool stays = hasSameObject(sourceTable, object) && !(dataDiffers && object.type == "trigger");
    if (!stays)
      statement("DROP " + std::string(object.type == "index" ? "INDEX" : "TRIGGER") + " IF EXISTS " +
                text::quoteIdentifier(object.name) + ";\n");
  }
  if (dataDiffers) {
    output.write("-- Sync data for table " + commentText(sourceTable.name) + "\n");
    if (!writeSyncBody(sourceTable, targetTable)) return false;
    output.write("\n");
  }
  return writeObjectCreates(sourceTable, &targetTable, dataDiffers);
}

bool ScriptWriter::writeTablePair(const TablePair& pair) {
  const SqliteTable* sourceTable = pair.source;
  const SqliteTable* targetTable = pair.target;
  if ((sourceTable && sourceTable->moduleMissing) || (targetTable && targetTable->moduleMissing))
    return writeLeftAlone(pair);
  if (sourceTable && sourceTable->loadError && !sourceTable->isVirtual()) {
    // Its columns are unknown, so its rows could not be copied: a script without them
    // would drop or empty the target's table and put nothing back.
    error = "Cannot read table " + sourceTable->name + ": " + *sourceTable->loadError;
    return false;
  }
  if (sourceTable && !targetTable) {
    if (!sourceTable->sql) return true;
    output.write("-- Create table " + commentText(sourceTable->name) + "\n");
    if (!writeCreate(sourceTable->name, *sourceTable->sql)) return false;
    if (sourceTable->isVirtual()) {
      recreatedVirtualTables.insert(text::lowerAscii(sourceTable->name));
    } else if (!copyRows(*sourceTable)) {
      return false;
    }
    if (!writeObjectCreates(*sourceTable, nullptr, false)) return false;
    output.write("\n");
    return true;
  }
  if (!sourceTable) {
    if (includeDrops) {
      output.write("-- Drop target-only table " + commentText(targetTable->name) + "\n");
      statement("DROP TABLE IF EXISTS " + text::quoteIdentifier(targetTable->name) + ";\n\n");
    }
    return true;
  }
  if (sourceTable->isVirtual() || targetTable->isVirtual()) {
    if (sourceTable->sql == targetTable->sql || !sourceTable->sql) return true;
    output.write("-- Recreate virtual table " + commentText(sourceTable->name) + "\n");
    statement("DROP TABLE IF EXISTS " + text::quoteIdentifier(targetTable->name) + ";\n");
    if (!writeCreate(sourceTable->name, *sourceTable->sql)) return false;
    if (sourceTable->isVirtual()) {
      recreatedVirtualTables.insert(text::lowerAscii(sourceTable->name));
    } else if (!copyRows(*sourceTable) || !writeObjectCreates(*sourceTable, nullptr, false)) {
      // An ordinary table replacing a virtual one brings its rows and objects along.
      return false;
    }
    output.write("\n");
    return true;
  }
  const SqliteTable& left = rightToLeft ? *targetTable : *sourceTable;
  const SqliteTable& right = rightToLeft ? *sourceTable : *targetTable;
  Json structure = compareStructure(session, left.name, right.name);
  bool sameColumns = sourceTable->name == targetTable->name && sourceTable->primaryKey == targetTable->primaryKey &&
                     structure.is_object();
  if (sameColumns)
    for (const Json& column : structure["columns"])
      if (column.value("status", "") != "same") sameColumns = false;
  if (sameColumns && !definitionsDiffer(sourceTable->sql, targetTable->sql))
    return writeInPlace(*sourceTable, *targetTable);
  if (sameColumns && sourceTable->sql && pairsByKey(*sourceTable, *targetTable))
    return writeDefinitionRebuild(*sourceTable, *targetTable);
  output.write("-- Rebuild table " + commentText(sourceTable->name) + " (schema changed)\n");
  statement(dropStatement(*targetTable));
  if (sourceTable->sql && !writeCreate(sourceTable->name, *sourceTable->sql)) return false;
  if (!copyRows(*sourceTable)) return false;
  if (!writeObjectCreates(*sourceTable, nullptr, false)) return false;
  output.write("\n");
  return true;
}

// The folded name of the source virtual table whose storage `shadowName` is.
std::string ScriptWriter::ownerOf(const std::string& shadowName) const {
  std::string folded = text::lowerAscii(shadowName);
  std::string owner;
  for (const std::string& name : sourceVirtualTables)
    if (folded.size() > name.size() + 1 && folded.compare(0, name.size(), name) == 0 && folded[name.size()] == '_' &&
        name.size() > owner.size())
      owner = name;
  return owner;
}

// Storage tables of a virtual table carry its whole content (a full-text index, an
// R-Tree), so their rows are brought over as they are; the tables themselves come and go
// with their virtual table.
bool ScriptWriter::writeShadowPair(const TablePair& pair) {
  const SqliteTable* sourceTable = pair.source;
  if (!sourceTable || aloneNames.count(sourceTable->name)) return true;
  if (sourceTable->loadError) {
    error = "Cannot read table " + sourceTable->name + ": " + *sourceTable->loadError;
    return false;
  }
  if (recreatedVirtualTables.count(ownerOf(sourceTable->name))) {
    output.write("-- Sync data for table " + commentText(sourceTable->name) + "\n");
    if (!writeFullCopy(*sourceTable, sourceTable->name)) return false;
    output.write("\n");
    return true;
  }
  const SqliteTable* targetTable = pair.target;
  if (!targetTable || probeDataSame(source, *sourceTable, target, *targetTable)) return true;
  output.write("-- Sync data for table " + commentText(sourceTable->name) + "\n");
  if (!writeSyncBody(*sourceTable, *targetTable)) return false;
  output.write("\n");
  return true;
}

bool ScriptWriter::writeViewPair(const TablePair& pair) {
  const SqliteTable* sourceTable = pair.source;
  const SqliteTable* targetTable = pair.target;
  // A view's own objects are its INSTEAD OF triggers; dropping the view drops them.
  if (sourceTable && !targetTable) {
    if (!sourceTable->sql) return true;
    output.write("-- Create view " + commentText(sourceTable->name) + "\n");
    if (!writeCreate(sourceTable->name, *sourceTable->sql) || !writeObjectCreates(*sourceTable, nullptr, false))
      return false;
    output.write("\n");
    return true;
  }
  if (sourceTable && targetTable) {
    if (!sourceTable->sql) return true;
    if (sourceTable->sql == targetTable->sql && targetTable->type == "view") {
      for (const SchemaObject& object : targetTable->objects)
        if (!hasSameObject(*sourceTable, object))
          statement("DROP TRIGGER IF EXISTS " + text::quoteIdentifier(object.name) + ";\n");
      return writeObjectCreates(*sourceTable, targetTable, false);
    }
    output.write("-- Update view " + commentText(sourceTable->name) + "\n");
    statement(dropStatement(*targetTable));
    if (!writeCreate(sourceTable->name, *sourceTable->sql) || !writeObjectCreates(*sourceTable, nullptr, false))
      return false;
    output.write("\n");
    return true;
  }
  if (includeDrops) {
    output.write("-- Drop view " + commentText(targetTable->name) + "\n");
    statement("DROP VIEW IF EXISTS " + text::quoteIdentifier(targetTable->name) + ";\n\n");
  }
  return true;
}

// The AUTOINCREMENT counters are rows of sqlite_sequence, which the catalog lists never
// show. Table statements move the target's counters, and the source's may stand above its
// largest key, so the counters are copied whenever they differ or a table was written;
// the target then holds exactly the source's (name, seq) rows, none for a table gone.
bool ScriptWriter::writeSequenceSync() {
  const std::string select = "SELECT name, seq FROM sqlite_sequence ORDER BY rowid";
  auto readCounters = [&](const SqliteConnection& connection, std::vector<std::pair<std::string, std::string>>& rows,
                          bool& exists) {
    SqliteStatement statement = SqliteStatement::prepare(connection, select);
    exists = static_cast<bool>(statement);
    if (!statement) return true;
    int result = SQLITE_ROW;
    while ((result = statement.step()) == SQLITE_ROW)
      rows.emplace_back(sqlLiteral(statement, 0), sqlLiteral(statement, 1));
    if (result == SQLITE_DONE) return true;
    error = "Cannot read rows of table sqlite_sequence: " + connection.errorMessage();
    return false;
  };
  std::vector<std::pair<std::string, std::string>> sourceCounters;
  std::vector<std::pair<std::string, std::string>> targetCounters;
  bool sourceHas = false;
  bool targetHas = false;
  if (!readCounters(source, sourceCounters, sourceHas) || !readCounters(target, targetCounters, targetHas))
    return false;
  if (sourceCounters.empty() && !targetHas) return true;
  // Any statement on a table may have moved a counter: a DROP takes its row away, a
  // rebuild starts it at the largest key copied, an INSERT raises it.
  bool touched = count != statementsBeforeTables;
  if (!touched && sourceCounters == targetCounters) return true;
  output.write("-- Sync data for table sqlite_sequence\n");
  statement("DELETE FROM \"sqlite_sequence\";\n");
  for (const auto& [name, sequence] : sourceCounters)
    statement("INSERT INTO \"sqlite_sequence\" (\"name\", \"seq\") VALUES (" + name + ", " + sequence + ");\n");
  output.write("\n");
  return true;
}

std::string ScriptWriter::run() {
  const std::vector<SqliteTable>& sourceTables = rightToLeft ? session.rightTables : session.leftTables;
  const std::vector<SqliteTable>& targetTables = rightToLeft ? session.leftTables : session.rightTables;
  const std::string& sourcePath = rightToLeft ? session.rightPath : session.leftPath;
  const std::string& targetPath = rightToLeft ? session.leftPath : session.rightPath;
  shadowNames = shadowTableNames(source, sourceTables);
  shadowNames.merge(shadowTableNames(target, targetTables));
  aloneNames = storageOfMissingModules(sourceTables);
  aloneNames.merge(storageOfMissingModules(targetTables));
  for (const SqliteTable& table : sourceTables)
    if (table.isVirtual()) sourceVirtualTables.push_back(text::lowerAscii(table.name));

  output.write("-- Zentrel Desktop Pro Migration Script\n");
  output.write(std::string("-- Direction: ") + (rightToLeft ? "Right -> Left" : "Left -> Right") + "\n");
  output.write("-- Source: " + commentText(sourcePath) + "\n");
  output.write("-- Target: " + commentText(targetPath) + "\n\n");
  output.write("PRAGMA foreign_keys = OFF;\n");
  output.write("BEGIN TRANSACTION;\n\n");

  std::vector<TablePair> pairs = pairTables(sourceTables, targetTables);
  statementsBeforeTables = count;
  // Target-only tables and views go first: their indexes, triggers and names would
  // otherwise still be taken when the source's objects of the same names are created.
  for (const TablePair& pair : pairs) {
    if (!ok() || pair.source) continue;
    if (pair.target->type == "table" && !isShadowTable(pair.target->name, shadowNames)) writeTablePair(pair);
    if (pair.target->type == "view") writeViewPair(pair);
  }
  std::vector<const TablePair*> shadowPairs;
  for (const TablePair& pair : pairs) {
    if (!ok()) break;
    if (pair.first().type != "table" || !pair.source) continue;
    if (isShadowTable(pair.first().name, shadowNames)) {
      shadowPairs.push_back(&pair);
      continue;
    }
    writeTablePair(pair);
  }
  // After every virtual table is in place, so a recreated one has its fresh storage.
  for (const TablePair* pair : shadowPairs) {
    if (!ok()) break;
    writeShadowPair(*pair);
  }
  if (ok()) writeSequenceSync();
  for (const TablePair& pair : pairs) {
    if (!ok()) break;
    if (pair.first().type == "view" && pair.source) writeViewPair(pair);
  }
  output.write("COMMIT;\n");
  output.write("PRAGMA foreign_keys = ON;\n");
  return error;
}

}  // namespace

std::set<std::string> storageOfMissingModules(const std::vector<SqliteTable>& tables) {
  std::set<std::string> names;
  for (const SqliteTable& owner : tables) {
    if (!owner.moduleMissing) continue;
    const std::string prefix = text::lowerAscii(owner.name) + "_";
    for (const SqliteTable& table : tables)
      if (table.type == "table" && !table.isVirtual() && table.name.size() > prefix.size() &&
          text::lowerAscii(table.name).compare(0, prefix.size(), prefix) == 0)
        names.insert(table.name);
  }
  return names;
}

std::set<std::string> shadowTableNames(const SqliteConnection& connection, const std::vector<SqliteTable>& tables) {
  std::set<std::string> names = storageOfMissingModules(tables);
  SqliteStatement list = SqliteStatement::prepare(connection, "PRAGMA main.table_list");
  while (list && list.step() == SQLITE_ROW)
    if (list.columnText(2) == "shadow") names.insert(list.columnText(1));
  return names;
}

bool isShadowTable(const std::string& name, const std::set<std::string>& shadowNames) {
  return shadowNames.count(name) > 0;
}

bool writeMigrationScript(SqliteSession& session, bool rightToLeft, bool includeDrops, ScriptOutput& output,
                          std::uint64_t& statementCount, std::string& error) {
  statementCount = 0;
  error = ScriptWriter(session, rightToLeft, includeDrops, output, statementCount).run();
  return error.empty();
}

Json buildMigrationScript(SqliteSession& session, const std::string& direction, const std::string& outputPath,
                          bool includeDrops) {
  if (!session.isOpen()) return Json{{"error", "No databases currently opened."}};
  bool rightToLeft = direction == "rightToLeft";
  std::string directionName = rightToLeft ? "rightToLeft" : "leftToRight";
  std::uint64_t statementCount = 0;
  if (outputPath.empty()) {
    ScriptOutput output;
    std::string error;
    if (!writeMigrationScript(session, rightToLeft, includeDrops, output, statementCount, error))
      return Json{{"error", error}};
    const std::string& script = output.text();
    bool truncated = script.size() > kReplyScriptLimit;
    return Json{{"ok", true},
                {"direction", directionName},
                {"statementCount", statementCount},
                {"totalBytes", script.size()},
                {"truncated", truncated},
                {"sql", truncated ? script.substr(0, kReplyScriptLimit) : script}};
  }
  if (std::optional<std::string> refusal = platform::refusalToOverwriteInput(outputPath)) return Json{{"error", *refusal}};
  platform::OutputFile file = platform::OutputFile::replace(outputPath);
  if (!file.isOpen()) return Json{{"error", "Cannot open output SQL file for writing: " + outputPath + ": " + file.error()}};
  ScriptOutput output(file);
  std::string error;
  if (!writeMigrationScript(session, rightToLeft, includeDrops, output, statementCount, error))
    return Json{{"error", error}};
  if (!file.close()) return Json{{"error", "Cannot write output SQL file " + outputPath + ": " + file.error()}};
  return Json{
      {"ok", true}, {"direction", directionName}, {"statementCount", statementCount}, {"outputPath", outputPath}};
}

}  // namespace zt::sqlite
