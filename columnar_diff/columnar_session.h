// One columnar comparison: a private in-memory DuckDB database in which both sides are
// readable (a DuckDB file attached read-only, a Parquet file in place through its reader, a
// CSV file parsed once into a temporary table), the tables found on each side and the
// state of the last table diff. What DuckDB cannot hold in memory it writes to a private
// folder of the session's own (owner-only, removed at close, and by the next start when
// the process was killed), never to its default beside the working folder.
// Owned by the columnar engine; used only on the request worker thread. Failures of open
// come back as a "kind" "error" result object; a failed open leaves the session closed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "columnar_diff/duckdb_binding.h"
#include "columnar_diff/duckdb_database.h"
#include "platform/private_temp_dir.h"
#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"

namespace zt::columnar {

struct ColumnarColumn {
  std::string name;
  std::string type;  // as DESCRIBE gives it
  bool notNull = false;
};

struct ColumnarTable {
  std::string name;    // display name; later requests name the table by it
  std::string kind;    // "table" or "view"
  std::string source;  // SQL that reads the table inside the session's database
  // The same rows with a column that finds a few of them again without reading the rest
  // (read_parquet's file_row_number, a table's rowid); both empty when there is none.
  std::string positioned;
  std::string positionColumn;
  std::vector<ColumnarColumn> columns;
  std::vector<std::string> primaryKey;  // declared in a DuckDB file; empty otherwise
  std::int64_t rowCount = 0;
};

// Where a page reads one side's values: `rows`, a row found by `positionColumn`.
struct ColumnarRowSource {
  std::string rows;
  std::string positionColumn;
};

// The last completed table diff: its plan and counts. The pairs stay in DuckDB's scratch
// table __zt_diff in page order (a pair's rowid is its position) and the differences among
// them in __zt_changes and, grouped by status, __zt_by_status; the sides' rows are read
// from `leftRows` and `rightRows`, the scratch copies __zt_l and __zt_r when the sources
// cannot be read by position.
struct ColumnarDiffState {
  std::string leftTable;
  std::string rightTable;
  std::vector<std::string> diffColumns;
  std::vector<std::int32_t> leftPositions;   // -1: the left table lacks the column
  std::vector<std::int32_t> rightPositions;  // -1: the right table lacks the column
  std::vector<std::string> columnRoles;      // "compared", "key", "ignored" or "oneSided"
  std::vector<bool> tolerant;                // compared as numbers within `tolerance`
  // Tolerant columns of integers on both sides: the type their difference is taken in
  // ("HUGEINT" or "UHUGEINT"), for an exact answer; "" for the other columns.
  std::vector<std::string> integerType;
  double tolerance = 0;
  std::vector<std::string> keyColumns;       // empty: rows paired by position
  ColumnarRowSource leftRows;
  ColumnarRowSource rightRows;
  std::int64_t same = 0;
  std::int64_t changed = 0;
  std::int64_t leftOnly = 0;
  std::int64_t rightOnly = 0;
  bool diffActive = false;
};

enum class ColumnarSide { Left, Right };

struct ColumnarSession {
  explicit ColumnarSession(DuckDbBinding& duckDb) : binding(duckDb) {}

  // Runs one statement on the session's connection (see DuckDbBinding::runQuery); returns
  // false and sets `error` when it fails or the session is closed.
  bool run(const std::string& sql, DuckDbResult* result, std::string& error) const;
  bool isOpen() const { return database.has_value(); }

  DuckDbBinding& binding;
  // DuckDB's temporary files while the database is open; declared before it, so that the
  // database closing its files comes first (Windows deletes no open file).
  platform::PrivateTempDir spillFolder;
  std::optional<DuckDbDatabase> database;
  int threads = 0;  // DuckDB worker threads of later opens; 0: one per core
  // DuckDB's memory_limit of later opens ("100MB"); empty: DuckDB's own default. Lets a
  // test make a small file spill.
  std::string memoryLimit;
  std::string leftKind;  // "duckdb", "parquet" or "csv"; empty when closed
  std::string rightKind;
  std::vector<ColumnarTable> leftTables;
  std::vector<ColumnarTable> rightTables;
  std::map<std::pair<std::string, std::string>, Json> keyProposals;  // by left and right table name
  ColumnarDiffState diff;
};

// db.open of two columnar files: closes the earlier comparison, opens, inspects and pairs.
// Raising `cancel` (may be null) interrupts the reading: the open fails with "Cancelled.".
Json openColumnar(ColumnarSession& session, const std::string& leftPath, const std::string& rightPath,
                  CancelSignal* cancel = nullptr);
// Ends the comparison: attachments and scratch tables go with the in-memory database, its
// spilled blocks with the spill folder.
void closeSession(ColumnarSession& session);

// First table of that side with exactly this name, or null.
const ColumnarTable* findTable(const ColumnarSession& session, ColumnarSide side, const std::string& name);

}  // namespace zt::columnar
