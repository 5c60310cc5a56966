// Scratch database that records one table comparison, row by row, in merge order.
// Owned by the session's comparison state; its file lives in the session's private
// temporary folder and is deleted when the store is destroyed. Write failures are
// reported (a row missing from the store would be a wrong result).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

class DiffStore {
 public:
  // "zt_diff_idx_" + steady-clock nanoseconds + "_" + sequence + ".sqlite".
  static std::string fileName(std::uint64_t sequence);

  // Creates and opens the file in `folder` and applies the store schema; null with
  // `error` when the file cannot be created.
  static std::unique_ptr<DiffStore> create(const std::filesystem::path& folder, std::uint64_t sequence,
                                           std::string& error);

  ~DiffStore();  // closes the connection, then deletes the file
  DiffStore(const DiffStore&) = delete;
  DiffStore& operator=(const DiffStore&) = delete;

  // Prepares the row INSERT statements; false with `error` (SQLite's text) on failure.
  bool prepareInsert(std::string& error);
  bool begin(std::string& error);

  // One diff row; optional members left empty are stored as NULL. Rows are written in
  // small batches and committed every 10000 rows. False with `error` when a row cannot
  // be written.
  bool record(std::string_view status, std::optional<std::int64_t> leftRowid,
              std::optional<std::int64_t> rightRowid, const std::string* leftKey, const std::string* rightKey,
              const std::string* diffColumns, std::string& error);

  // Rows recorded so far.
  std::uint64_t recordedRows() const { return recorded; }

  // Writes the last rows, commits, and leaves the status index in place.
  bool finish(std::string& error);

  const SqliteConnection& connection() const { return database; }
  const std::filesystem::path& path() const { return file; }

 private:
  // Rows per INSERT statement: one statement per row costs more in statement overhead
  // than the row itself. 10000 (the commit interval) is a multiple of it.
  static constexpr std::size_t kBatchRows = 50;

  struct PendingRow {
    std::string status;
    std::optional<std::int64_t> leftRowid;
    std::optional<std::int64_t> rightRowid;
    std::optional<std::string> leftKey;
    std::optional<std::string> rightKey;
    std::string diffColumns;
  };

  DiffStore() = default;
  bool flush(std::string& error);
  static void bindRow(SqliteStatement& statement, int firstParameter, const PendingRow& row);

  std::filesystem::path file;
  SqliteConnection database;
  SqliteStatement insert;       // one row
  SqliteStatement batchInsert;  // kBatchRows rows
  std::array<PendingRow, kBatchRows> pending;
  std::size_t pendingCount = 0;
  std::uint64_t recorded = 0;
};

}  // namespace zt::sqlite
