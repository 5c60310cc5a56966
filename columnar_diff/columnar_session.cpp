#include "columnar_diff/columnar_session.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <variant>

#include "columnar_diff/columnar_engine.h"
#include "columnar_diff/columnar_structure.h"
#include "columnar_diff/csv_exact_read.h"
#include "columnar_diff/space_shortage.h"
#include "platform/file_stat.h"
#include "text/ascii_case.h"
#include "text/name_pairing.h"
#include "text/sql_quoting.h"

namespace zt::columnar {

namespace {

Json failure(const std::string& code, const std::string& message) {
  return Json{{"kind", "error"}, {"code", code}, {"message", message}, {"prompts", Json::array()}};
}

// DuckDB reads a path that does not start at the root as a URL ("s3://", "http://"), a
// database type prefix ("sqlite:") or a home folder ("~"); absolute, the path names only
// the file that was checked.
std::string absolutePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

// The file readers expand glob patterns, so "a[1].csv" would read "a1.csv" and "*.csv"
// every file in the folder. Each pattern character becomes a one-character class that
// matches only itself.
std::string readerPath(const std::string& path) {
  std::string escaped;
  for (char c : absolutePath(path)) {
    if (c == '*' || c == '?' || c == '[') {
      escaped.push_back('[');
      escaped.push_back(c);
      escaped.push_back(']');
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

// Columns from "DESCRIBE SELECT * FROM source": name, type, and "NO" in the null column
// for a NOT NULL column.
bool describeColumns(const ColumnarSession& session, const std::string& source,
                     std::vector<ColumnarColumn>& columns, std::string& error) {
  DuckDbResult result(session.binding);
  if (!session.run("DESCRIBE SELECT * FROM " + source, &result, error)) return false;
  const DuckDbIndex rows = result.rowCount();
  columns.clear();
  for (DuckDbIndex row = 0; row < rows; ++row) {
    ColumnarColumn column;
    column.name = session.binding.cellText(result, 0, row);
    column.type = session.binding.cellText(result, 1, row);
    column.notNull = text::lowerAscii(session.binding.cellText(result, 2, row)) == "no";
    columns.push_back(std::move(column));
  }
  return true;
}

bool countRows(const ColumnarSession& session, const std::string& source, std::int64_t& rowCount,
               std::string& error) {
  DuckDbResult result(session.binding);
  if (!session.run("SELECT COUNT(*) FROM " + source, &result, error)) return false;
  if (result.rowCount() > 0) rowCount = session.binding.cellInteger(result, 0, 0);
  return true;
}

bool hasColumn(const ColumnarTable& table, const std::string& name) {
  for (const ColumnarColumn& column : table.columns)
    if (column.name == name) return true;
  return false;
}

// A column of the table's own by that name would hide the position column.
void setPositioned(ColumnarTable& table, const std::string& positioned, const std::string& positionColumn) {
  for (const ColumnarColumn& column : table.columns)
    if (text::lowerAscii(column.name) == positionColumn) return;
  table.positioned = positioned;
  table.positionColumn = positionColumn;
}

// A row means some one-sided column holds a value; a failed statement counts as a hit.
bool anyNotNull(const ColumnarSession& session, const std::string& source, const std::vector<std::string>& names) {
  std::string condition;
  for (const std::string& name : names) {
    if (!condition.empty()) condition += " OR ";
    condition += text::quoteIdentifier(name) + " IS NOT NULL";
  }
  DuckDbResult result(session.binding);
  std::string error;
  if (!session.run("SELECT 1 FROM " + source + " WHERE " + condition + " LIMIT 1", &result, error)) return true;
  return result.rowCount() > 0;
}

// The declared primary keys of the attached database's tables, columns in key order. A
// database whose constraints cannot be listed simply offers none.
void readPrimaryKeys(const ColumnarSession& session, const std::string& alias, std::vector<ColumnarTable>& tables) {
  DuckDbResult result(session.binding);
  std::string ignored;
  if (!session.run("SELECT schema_name, table_name, names[i] FROM (SELECT schema_name, table_name, constraint_index,"
                   " constraint_column_names AS names, unnest(range(1, len(constraint_column_names) + 1)) AS i"
                   " FROM duckdb_constraints() WHERE database_name = " + text::quoteLiteral(alias) +
                   " AND constraint_type = 'PRIMARY KEY') ORDER BY schema_name, table_name, constraint_index, i",
                   &result, ignored))
    return;
  const DuckDbIndex rows = result.rowCount();
  for (DuckDbIndex row = 0; row < rows; ++row) {
    const std::string schema = session.binding.cellText(result, 0, row);
    const std::string name = session.binding.cellText(result, 1, row);
    const std::string displayName = schema == "main" ? name : schema + "." + name;
    for (ColumnarTable& table : tables)
      if (table.name == displayName) table.primaryKey.push_back(session.binding.cellText(result, 2, row));
  }
}

// Attaches a DuckDB file read-only as `alias` and lists its tables and views; returns false
// and sets `error` when the file cannot be attached or listed.
bool inspectDatabase(ColumnarSession& session, const std::string& path, const std::string& alias,
                     std::vector<ColumnarTable>& tables, std::string& error) {
  tables.clear();
  if (!session.run("ATTACH " + text::quoteLiteral(absolutePath(path)) + " AS " + alias + " (READ_ONLY)", nullptr, error))
    return false;
  {
    DuckDbResult result(session.binding);
    if (!session.run("SELECT table_schema, table_name, table_type FROM information_schema.tables WHERE table_catalog = " +
                         text::quoteLiteral(alias) + " ORDER BY table_schema, table_name",
                     &result, error))
      return false;
    const DuckDbIndex rows = result.rowCount();
    for (DuckDbIndex row = 0; row < rows; ++row) {
      const std::string schema = session.binding.cellText(result, 0, row);
      const std::string name = session.binding.cellText(result, 1, row);
      const std::string type = session.binding.cellText(result, 2, row);
      ColumnarTable table;
      table.name = schema == "main" ? name : schema + "." + name;
      table.kind = text::lowerAscii(type).find("view") != std::string::npos ? "view" : "table";
      table.source = alias + "." + text::quoteIdentifier(schema) + "." + text::quoteIdentifier(name);
      tables.push_back(std::move(table));
    }
  }
  readPrimaryKeys(session, alias, tables);
  // A table that cannot be described or counted is still listed, without columns or rows.
  for (ColumnarTable& table : tables) {
    std::string ignored;
    if (!describeColumns(session, table.source, table.columns, ignored)) table.columns.clear();
    countRows(session, table.source, table.rowCount, ignored);
    if (table.kind == "table") setPositioned(table, table.source, "rowid");
  }
  return true;
}

// Given a folder, the file readers would read every file inside it as one table.
bool isFolder(const std::string& path, std::string& error) {
  std::error_code statusError;
  if (!std::filesystem::is_directory(path, statusError)) return false;
  error = "Not a file: " + path;
  return true;
}

// A CSV file parsed once, into the temporary table `copyName` that every later statement
// reads, its numeric-looking columns still text and measured into `numbers`.
bool readCsvFile(ColumnarSession& session, const std::string& path, const std::string& copyName,
                 std::vector<CsvNumberColumn>& numbers, std::string& error) {
  if (isFolder(path, error)) return false;
  return readCsvAsText(session, text::quoteLiteral(readerPath(path)), copyName, numbers, error);
}

// A Parquet file, or a CSV file read by readCsvFile, as the single table "data"; returns
// false and sets `error` when the file cannot be read. A Parquet file is read in place, by
// row group; the CSV copy's measured columns get their types here (`otherNumbers`: the
// other side's measures when it is CSV too, else null).
bool inspectFile(ColumnarSession& session, const std::string& path, const std::string& kind, const std::string& copyName,
                 const std::vector<CsvNumberColumn>& numbers, const std::vector<CsvNumberColumn>* otherNumbers,
                 std::vector<ColumnarTable>& tables, std::string& error) {
  tables.clear();
  ColumnarTable table;
  table.name = "data";
  table.kind = "table";
  const std::string file = text::quoteLiteral(readerPath(path));
  if (kind == "parquet") {
    if (isFolder(path, error)) return false;
    table.source = "read_parquet(" + file + ")";
  } else {
    if (!typeCsvNumbers(session, copyName, numbers, otherNumbers, error)) return false;
    table.source = copyName;
  }
  if (!describeColumns(session, table.source, table.columns, error)) return false;
  if (!countRows(session, table.source, table.rowCount, error)) return false;
  if (kind == "parquet") setPositioned(table, "read_parquet(" + file + ", file_row_number = true)", "file_row_number");
  else setPositioned(table, table.source, "rowid");
  tables.push_back(std::move(table));
  return true;
}

// True when a quick look finds no data difference: equal row counts, no non-NULL value in a
// one-sided column, equal text in every common column at every position.
bool probeDataSame(const ColumnarSession& session, const ColumnarTable& left, const ColumnarTable& right) {
  if (left.rowCount != right.rowCount) return false;
  if (left.rowCount == 0) return true;

  std::vector<std::string> common;
  std::vector<std::string> leftExtra;
  std::vector<std::string> rightExtra;
  for (const ColumnarColumn& column : left.columns)
    (hasColumn(right, column.name) ? common : leftExtra).push_back(column.name);
  for (const ColumnarColumn& column : right.columns)
    if (!hasColumn(left, column.name)) rightExtra.push_back(column.name);

  if (!leftExtra.empty() && anyNotNull(session, left.source, leftExtra)) return false;
  if (!rightExtra.empty() && anyNotNull(session, right.source, rightExtra)) return false;
  if (common.empty()) return true;

  std::string condition;
  for (const std::string& name : common) {
    const std::string quoted = text::quoteIdentifier(name);
    if (!condition.empty()) condition += " OR ";
    condition += "CAST(l." + quoted + " AS VARCHAR) IS DISTINCT FROM CAST(r." + quoted + " AS VARCHAR)";
  }
  DuckDbResult result(session.binding);
  std::string error;
  if (!session.run("WITH l AS (SELECT row_number() OVER () AS __rn, * FROM " + left.source +
                       "), r AS (SELECT row_number() OVER () AS __rn, * FROM " + right.source +
                       ") SELECT 1 FROM l JOIN r ON l.__rn = r.__rn WHERE " + condition + " LIMIT 1",
                   &result, error))
    return false;
  return result.rowCount() == 0;
}

Json recordCount(const ColumnarTable* table) { return table ? Json(table->rowCount) : Json(nullptr); }

struct ColumnarTablePair {
  const ColumnarTable* left = nullptr;
  const ColumnarTable* right = nullptr;
};

// Exact name matches first (left order), then the other left tables with their case
// partner if any (left order), then the right tables nobody took (right order).
std::vector<ColumnarTablePair> pairTables(const std::vector<ColumnarTable>& leftTables,
                                          const std::vector<ColumnarTable>& rightTables) {
  std::vector<ColumnarTablePair> pairs;
  for (const text::NamePair& names : text::pairNames(leftTables, rightTables, &ColumnarTable::name))
    pairs.push_back({names.left ? &leftTables[*names.left] : nullptr, names.right ? &rightTables[*names.right] : nullptr});
  std::stable_partition(pairs.begin(), pairs.end(), [](const ColumnarTablePair& pair) {
    return pair.left && pair.right && pair.left->name == pair.right->name;
  });
  return pairs;
}

Json tableName(const ColumnarTable* table) { return table ? Json(table->name) : Json(nullptr); }

Json buildItem(const ColumnarSession& session, const ColumnarTablePair& pair) {
  const ColumnarTable* left = pair.left;
  const ColumnarTable* right = pair.right;
  Json item = {{"kind", left ? left->kind : right->kind},
               {"left", tableName(left)},
               {"right", tableName(right)},
               {"status", "same"},
               {"records", Json::array({recordCount(left), recordCount(right)})}};
  if (!left || !right) {
    item["status"] = left ? "leftOnly" : "rightOnly";
    return item;
  }
  if (left->name != right->name) item["nameCaseDiffers"] = true;
  const bool structureDiffers = compareColumnLists(*left, *right, session.leftKind != session.rightKind)["differs"];
  const bool dataDiffers = !probeDataSame(session, *left, *right);
  if (structureDiffers || dataDiffers) {
    item["status"] = "different";
    item["structure"] = structureDiffers;
    item["data"] = dataDiffers;
  }
  return item;
}

// The path as DuckDB reads SQL text: UTF-8 on every system.
std::string utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Settings of the fresh database, before it reads anything.
bool configureDatabase(ColumnarSession& session, std::string& error) {
  // A file's content must not make DuckDB fetch code from the network (a SQLite file named
  // .duckdb asks for the sqlite extension); what the comparison needs is built in.
  if (!session.run("SET autoinstall_known_extensions = false", nullptr, error)) return false;
  // DuckDB's default for an in-memory database is ".tmp" under the working folder, which may
  // be the user's repository, read-only or shared. Its cap on the folder's size follows the
  // free space of the disk it is set to.
  const std::filesystem::path spill = session.spillFolder.ensure(error);
  if (spill.empty()) return false;
  if (!session.run("SET temp_directory = " + text::quoteLiteral(utf8Text(spill)), nullptr, error)) return false;
  if (session.threads > 0 && !session.run("SET threads = " + std::to_string(session.threads), nullptr, error))
    return false;
  if (!session.memoryLimit.empty() &&
      !session.run("SET memory_limit = " + text::quoteLiteral(session.memoryLimit), nullptr, error))
    return false;
  return true;
}

// The temporary table holding a CSV side's rows.
std::string copyName(const char* alias) { return "__zt_" + std::string(alias); }

// Reads both sides into the open session and pairs their tables; a failure leaves the
// session for the caller to close. DuckDB forgets an interrupt once the query it stopped is
// over, so a cancel raised between two statements is caught at the next step.
Json inspectPair(ColumnarSession& session, const std::string& leftPath, const std::string& rightPath,
                 const CancelSignal* cancel) {
  std::string error;
  if (!configureDatabase(session, error)) return failure("OPEN_FAILED", error);

  session.leftKind = columnarKind(leftPath);
  session.rightKind = columnarKind(rightPath);

  struct SideToOpen {
    const std::string& path;
    const std::string& kind;
    const char* alias;
    const char* label;
    std::vector<ColumnarTable>& tables;
  };
  const SideToOpen sides[] = {{leftPath, session.leftKind, "src_l", "Left: ", session.leftTables},
                              {rightPath, session.rightKind, "src_r", "Right: ", session.rightTables}};
  // Both CSV files are read and measured before either is typed, so that a column shared
  // by two CSV files takes one type on both sides.
  std::vector<CsvNumberColumn> numbers[2];
  for (std::size_t index = 0; index < 2; ++index) {
    const SideToOpen& side = sides[index];
    if (side.kind != "csv") continue;
    if (!readCsvFile(session, side.path, copyName(side.alias), numbers[index], error))
      return failure("INSPECT_FAILED", side.label + explainSpaceShortage("read " + side.path, error));
    if (CancelSignal::raised(cancel)) return failure("INSPECT_FAILED", kCancelledMessage);
  }
  const bool bothCsv = session.leftKind == "csv" && session.rightKind == "csv";
  for (std::size_t index = 0; index < 2; ++index) {
    const SideToOpen& side = sides[index];
    const bool inspected =
        side.kind == "duckdb"
            ? inspectDatabase(session, side.path, side.alias, side.tables, error)
            : inspectFile(session, side.path, side.kind, copyName(side.alias), numbers[index],
                          bothCsv ? &numbers[1 - index] : nullptr, side.tables, error);
    if (!inspected) return failure("INSPECT_FAILED", side.label + explainSpaceShortage("read " + side.path, error));
    if (CancelSignal::raised(cancel)) return failure("INSPECT_FAILED", kCancelledMessage);
  }

  Json items = Json::array();
  for (const ColumnarTablePair& pair : pairTables(session.leftTables, session.rightTables)) {
    if (CancelSignal::raised(cancel)) return failure("INSPECT_FAILED", kCancelledMessage);
    items.push_back(buildItem(session, pair));
  }
  return Json{{"kind", "ok"},
              {"formats", {{"left", session.leftKind}, {"right", session.rightKind}}},
              {"crossType", session.leftKind != session.rightKind},
              {"items", std::move(items)},
              {"prompts", Json::array()}};
}

}  // namespace

bool ColumnarSession::run(const std::string& sql, DuckDbResult* result, std::string& error) const {
  if (!database) {
    error = kDuckDbQueryFailed;
    return false;
  }
  return binding.runQuery(database->connection(), sql, result, error);
}

void closeSession(ColumnarSession& session) {
  session.database.reset();  // closes DuckDB's temporary files first
  session.spillFolder.remove();
  session.leftTables.clear();
  session.rightTables.clear();
  session.leftKind.clear();
  session.rightKind.clear();
  session.keyProposals.clear();
  session.diff = ColumnarDiffState{};
}

Json openColumnar(ColumnarSession& session, const std::string& leftPath, const std::string& rightPath,
                  CancelSignal* cancel) {
  closeSession(session);
  if (!session.binding.ensureLoaded()) return failure("DUCKDB_MISSING", session.binding.lastError());
  if (!platform::entryExists(leftPath) || !platform::entryExists(rightPath)) return failure("FILE_NOT_FOUND", "Left or right file not found.");

  auto created = DuckDbDatabase::openInMemory(session.binding);
  if (auto* message = std::get_if<std::string>(&created)) return failure("OPEN_FAILED", *message);
  session.database.emplace(std::move(std::get<DuckDbDatabase>(created)));

  Json opened;
  {
    // Removed before the session may close below, so no interrupt reaches a closed connection.
    const CancelSignal::Interruption interruption =
        CancelSignal::interruptWith(cancel, [&session] { session.database->interrupt(); });
    opened = inspectPair(session, leftPath, rightPath, cancel);
  }
  // A cancelled open has read only part of the pair (an interrupted probe even reads as a
  // difference): none of it is kept.
  if (CancelSignal::raised(cancel)) opened = failure("INSPECT_FAILED", kCancelledMessage);
  if (opened.value("kind", "") != "ok") closeSession(session);
  return opened;
}

const ColumnarTable* findTable(const ColumnarSession& session, ColumnarSide side, const std::string& name) {
  const std::vector<ColumnarTable>& tables = side == ColumnarSide::Left ? session.leftTables : session.rightTables;
  for (const ColumnarTable& table : tables)
    if (table.name == name) return &table;
  return nullptr;
}

}  // namespace zt::columnar
