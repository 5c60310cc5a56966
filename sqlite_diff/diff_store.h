// Scratch database that records one table comparison, row by row, in merge order.
// Owned by the session's comparison state; its file lives in the session's private
// temporary folder and is deleted when the store is destroyed. Between begin() and
// finish() the rows are written by a writer thread of the store's own, so that the merge
// never waits for SQLite; the caller still uses the store from one thread only, and the
// writer is always joined before finish() or the destructor returns. Write failures are
// reported (a row missing from the store would be a wrong result).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sqlite_diff/sqlite_handles.h"

namespace zt::sqlite {

class DiffStore {
 public:
  // "zt_diff_idx_" + steady-clock nanoseconds + "_" + sequence + ".sqlite".
  static std::string fileName(std::uint64_t sequence);

  // Creates and opens the file in `folder` and applies the store schema; returns null and
  // sets `error` when the file cannot be created.
  static std::unique_ptr<DiffStore> create(const std::filesystem::path& folder, std::uint64_t sequence,
                                           std::string& error);

  ~DiffStore();  // stops the writer, closes the connection, then deletes the file
  DiffStore(const DiffStore&) = delete;
  DiffStore& operator=(const DiffStore&) = delete;

  // Prepares the row INSERT statements; returns false and sets `error` (SQLite's text) on
  // failure.
  bool prepareInsert(std::string& error);
  // Opens the first transaction and starts the writer thread; returns false and sets
  // `error` on failure.
  bool begin(std::string& error);

  // One diff row; optional members left empty are stored as NULL. Rows are written in
  // small batches and committed every 10000 rows. Returns false and sets `error` when an
  // earlier row could not be written.
  bool record(std::string_view status, std::optional<std::int64_t> leftRowid,
              std::optional<std::int64_t> rightRowid, const std::string* leftKey, const std::string* rightKey,
              const std::string* diffColumns, std::string& error);

  // Rows recorded so far.
  std::uint64_t recordedRows() const { return recorded; }

  // Writes the last rows, joins the writer, commits, and leaves the status index in place;
  // returns false and sets `error` when a row or the commit could not be written.
  bool finish(std::string& error);

  const SqliteConnection& connection() const { return database; }
  const std::filesystem::path& path() const { return file; }

 private:
  // Rows per INSERT statement: one statement per row costs more in statement overhead
  // than the row itself. 10000 (the commit interval) is a multiple of it.
  static constexpr std::size_t kStatementRows = 50;
  // Rows handed to the writer at a time, and batches in flight: enough for the merge to
  // run ahead of the writer, small enough to keep memory flat.
  static constexpr std::size_t kBatchRows = 2000;
  static constexpr std::size_t kBatchCount = 4;

  struct PendingRow {
    std::string status;
    std::optional<std::int64_t> leftRowid;
    std::optional<std::int64_t> rightRowid;
    std::optional<std::string> leftKey;
    std::optional<std::string> rightKey;
    std::string diffColumns;
  };

  struct Batch {
    std::array<PendingRow, kBatchRows> rows;
    std::size_t count = 0;
  };

  DiffStore() = default;
  static void bindRow(SqliteStatement& statement, int firstParameter, const PendingRow& row);
  bool handOver(std::string& error);  // queues the batch being filled, takes a free one
  void stopWriter() noexcept;
  void writeLoop();
  bool writeBatch(const Batch& batch, std::string& error);  // on the writer thread

  std::filesystem::path file;
  SqliteConnection database;
  SqliteStatement insert;      // one row
  SqliteStatement batchInsert; // kStatementRows rows
  std::uint64_t recorded = 0;
  std::uint64_t written = 0;   // writer thread only

  std::vector<std::unique_ptr<Batch>> batches;
  Batch* filling = nullptr;  // merge thread only
  std::mutex mutex;
  std::condition_variable changed;  // notified whenever a member mutex guards changes
  std::deque<Batch*> full;          // guarded by mutex
  std::deque<Batch*> empty;         // guarded by mutex
  bool stopping = false;            // guarded by mutex; no more batches will come
  bool abandoned = false;           // guarded by mutex; drop queued batches unwritten
  bool failed = false;              // guarded by mutex
  std::string writeError;           // guarded by mutex
  std::thread writer;
};

}  // namespace zt::sqlite
