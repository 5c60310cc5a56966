// The one SQLite comparison session of the application: two read-only connections, the
// schema of each side, and the active table comparison with its scratch diff store.
// Owned by SqliteEngine; used only on the request worker thread, without locks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/private_temp_dir.h"
#include "protocol/table_compare_options.h"
#include "sqlite_diff/diff_store.h"
#include "sqlite_diff/page_checkpoints.h"
#include "sqlite_diff/schema_model.h"
#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

enum class Side { Left, Right };

// State of the last successful table.compare; empty (no diffStore) when there is none.
struct TableComparison {
  std::string leftTable;
  std::string rightTable;
  std::vector<std::string> mergedColumns;  // left columns, then right-only columns
  std::vector<int> leftColumnIndex;        // per merged column: left position or -1
  std::vector<int> rightColumnIndex;       // per merged column: right position or -1
  std::vector<std::string> keyColumns;     // shared primary key; empty when paired by position
  std::vector<bool> comparedColumns;       // per merged column: false when left out by an option
  double numericTolerance = 0;             // numbers within it are equal
  TableCompareOptions options;             // as asked, for comparing again after a row copy
  std::vector<Collation> keyCollations;    // per key column: the collation keys pair under
  bool leftHasRowid = false;
  bool rightHasRowid = false;
  std::unique_ptr<DiffStore> diffStore;  // null while no comparison is active
  std::uint64_t sameCount = 0;
  std::uint64_t changedCount = 0;
  std::uint64_t leftOnlyCount = 0;
  std::uint64_t rightOnlyCount = 0;
  PageCheckpoints pageCheckpoints;  // seeks for pages at far offsets

  bool active() const { return diffStore != nullptr; }
};

class SqliteSession {
 public:
  SqliteSession() = default;
  ~SqliteSession();  // resets first, so the last diff store file is deleted
  SqliteSession(const SqliteSession&) = delete;
  SqliteSession& operator=(const SqliteSession&) = delete;

  SqliteConnection leftDb;   // read-only; empty when closed
  SqliteConnection rightDb;  // read-only; empty when closed
  std::string leftPath;      // empty when closed
  std::string rightPath;
  std::vector<SqliteTable> leftTables;   // catalog order (by name)
  std::vector<SqliteTable> rightTables;
  TableComparison comparison;
  // Counting and probing in db.open stop per object after this long.
  std::chrono::milliseconds objectBudget{5000};
  // Raised from any thread to stop the counting and probing of a db.open in progress;
  // db.open lowers it when it starts.
  std::atomic<bool> cancelRequested{false};
  // The backups the first row copy to each side made in this session; empty until then.
  std::string leftBackupPath;
  std::string rightBackupPath;

  bool isOpen() const { return leftDb && rightDb; }

  SqliteConnection& connection(Side side) { return side == Side::Left ? leftDb : rightDb; }
  const std::vector<SqliteTable>& tables(Side side) const { return side == Side::Left ? leftTables : rightTables; }
  const std::string& path(Side side) const { return side == Side::Left ? leftPath : rightPath; }

  // Exact, case-sensitive lookup on one side; first match or null.
  const SqliteTable* findTable(Side side, const std::string& name) const;

  // Closes both connections, empties paths and tables, drops the comparison.
  void resetSession();
  // Closes the diff store and deletes its file; empties every comparison field.
  void resetComparison();

  // A folder of this process (mode 0700) for scratch files; kept across resets and
  // removed when the session is destroyed. Returns an empty path and sets `error` on failure.
  std::filesystem::path scratchFolder(std::string& error) { return privateFolder.ensure(error); }
  // A fresh number for scratch file names, distinct within this session.
  std::uint64_t nextScratchSequence() { return scratchSequence++; }

 private:
  platform::PrivateTempDir privateFolder;
  std::uint64_t scratchSequence = 0;
};

}  // namespace zt::sqlite
