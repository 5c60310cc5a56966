#include "sqlite_diff/diff_store.h"

#include <chrono>
#include <exception>
#include <system_error>

namespace zt::sqlite {

namespace {

constexpr const char* kSchema =
    "PRAGMA synchronous = OFF;PRAGMA journal_mode = MEMORY;PRAGMA temp_store = MEMORY;CREATE TABLE diff_rows (  seq "
    "INTEGER PRIMARY KEY AUTOINCREMENT,  status TEXT NOT NULL,  left_rowid INTEGER,  right_rowid INTEGER,  left_pk "
    "TEXT,  right_pk TEXT,  diff_cols TEXT);";

// The file is private and deleted on any failure, so it needs no rollback journal, and
// no other connection ever opens it.
constexpr const char* kTuning = "PRAGMA journal_mode = OFF;PRAGMA locking_mode = EXCLUSIVE;";

// OR FAIL: a multi-row INSERT that may abort needs a statement journal, a copy of every
// page it touches; no row here can break a constraint, and a failed store is dropped.
constexpr const char* kInsert =
    "INSERT OR FAIL INTO diff_rows(status, left_rowid, right_rowid, left_pk, right_pk, diff_cols) "
    "VALUES(?, ?, ?, ?, ?, ?)";

// Kept up to date while rows are written: in measurements this costs less than sorting
// all rows into a new index at the end, and a page never waits for it. "same" rows stay
// out of it: they are most rows, and their pages read the table in seq order from a
// checkpoint instead.
constexpr const char* kStatusIndex =
    "CREATE INDEX idx_diff_status ON diff_rows(status, seq) WHERE status != 'same';";

constexpr std::uint64_t kRowsPerTransaction = 10000;
constexpr int kParametersPerRow = 6;

void bindStaticText(SqliteStatement& statement, int parameter, const std::string& text) {
  // The texts outlive the step that reads them, so SQLite need not copy them.
  sqlite3_bind_text(statement.get(), parameter, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

std::string DiffStore::fileName(std::uint64_t sequence) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return "zt_diff_idx_" + std::to_string(nanoseconds) + "_" + std::to_string(sequence) + ".sqlite";
}

std::unique_ptr<DiffStore> DiffStore::create(const std::filesystem::path& folder, std::uint64_t sequence,
                                             std::string& error) {
  std::unique_ptr<DiffStore> store(new DiffStore());
  store->file = folder / fileName(sequence);
  // NOFOLLOW: the name must be a file of our own folder, never a link planted there.
  // NOMUTEX: the store is used by one thread at a time.
  store->database = SqliteConnection::open(
      store->file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
      error, "Cannot create temp index");
  if (!store->database) {
    store->file.clear();  // nothing of ours to delete
    return nullptr;
  }
  if (!store->database.exec(kSchema, &error) || !store->database.exec(kTuning, &error) ||
      !store->database.exec(kStatusIndex, &error))
    return nullptr;  // the destructor deletes the file
  return store;
}

DiffStore::~DiffStore() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    abandoned = true;
  }
  stopWriter();
  insert.finalize();
  batchInsert.finalize();
  database.close();
  if (!file.empty()) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

bool DiffStore::prepareInsert(std::string& error) {
  insert = SqliteStatement::prepare(database, kInsert);
  std::string batch = kInsert;
  for (std::size_t row = 1; row < kStatementRows; ++row) batch += ",(?, ?, ?, ?, ?, ?)";
  if (insert) batchInsert = SqliteStatement::prepare(database, batch);
  if (!insert || !batchInsert) error = database.errorMessage();
  return insert && batchInsert;
}

bool DiffStore::begin(std::string& error) {
  if (!database.exec("BEGIN TRANSACTION;", &error)) return false;
  for (std::size_t index = 0; index < kBatchCount; ++index) batches.push_back(std::make_unique<Batch>());
  filling = batches[0].get();
  for (std::size_t index = 1; index < kBatchCount; ++index) empty.push_back(batches[index].get());
  try {
    writer = std::thread([this] { writeLoop(); });
  } catch (const std::system_error& failure) {
    error = std::string("Cannot start the diff store writer: ") + failure.what();
    return false;
  }
  return true;
}

void DiffStore::bindRow(SqliteStatement& statement, int firstParameter, const PendingRow& row) {
  bindStaticText(statement, firstParameter, row.status);
  if (row.leftRowid) statement.bindInt64(firstParameter + 1, *row.leftRowid);
  if (row.rightRowid) statement.bindInt64(firstParameter + 2, *row.rightRowid);
  if (row.leftKey) bindStaticText(statement, firstParameter + 3, *row.leftKey);
  if (row.rightKey) bindStaticText(statement, firstParameter + 4, *row.rightKey);
  if (!row.diffColumns.empty()) bindStaticText(statement, firstParameter + 5, row.diffColumns);
}

bool DiffStore::writeBatch(const Batch& batch, std::string& error) {
  static_assert(kRowsPerTransaction % kBatchRows == 0 && kBatchRows % kStatementRows == 0);
  std::size_t index = 0;
  for (; index + kStatementRows <= batch.count; index += kStatementRows) {
    batchInsert.reset();
    for (std::size_t row = 0; row < kStatementRows; ++row)
      bindRow(batchInsert, static_cast<int>(row) * kParametersPerRow + 1, batch.rows[index + row]);
    if (batchInsert.step() != SQLITE_DONE) {
      error = database.errorMessage();
      return false;
    }
  }
  for (; index < batch.count; ++index) {
    insert.reset();
    bindRow(insert, 1, batch.rows[index]);
    if (insert.step() != SQLITE_DONE) {
      error = database.errorMessage();
      return false;
    }
  }
  // Full batches never straddle a commit point.
  written += batch.count;
  if (batch.count == kBatchRows && written % kRowsPerTransaction == 0)
    return database.exec("COMMIT; BEGIN TRANSACTION;", &error);
  return true;
}

void DiffStore::writeLoop() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return !full.empty() || stopping; });
    if (full.empty()) return;  // stopping and nothing left
    Batch* batch = full.front();
    full.pop_front();
    const bool skip = failed || abandoned;
    lock.unlock();
    std::string error;
    bool ok = true;
    try {
      ok = skip || writeBatch(*batch, error);
    } catch (const std::exception& failure) {  // out of memory: fail the comparison, keep the process
      ok = false;
      error = failure.what();
    }
    lock.lock();
    if (!ok && !failed) {
      failed = true;
      writeError = error.empty() ? std::string("Cannot write the diff store") : error;
    }
    batch->count = 0;
    empty.push_back(batch);
    changed.notify_all();
  }
}

bool DiffStore::handOver(std::string& error) {
  std::unique_lock<std::mutex> lock(mutex);
  full.push_back(filling);
  filling = nullptr;
  changed.notify_all();
  changed.wait(lock, [this] { return !empty.empty() || failed; });
  if (failed) {
    error = writeError;
    return false;
  }
  filling = empty.front();
  empty.pop_front();
  return true;
}

void DiffStore::stopWriter() noexcept {
  if (!writer.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  writer.join();
}

bool DiffStore::record(std::string_view status, std::optional<std::int64_t> leftRowid,
                       std::optional<std::int64_t> rightRowid, const std::string* leftKey, const std::string* rightKey,
                       const std::string* diffColumns, std::string& error) {
  if (!filling) {
    error = "The diff store is not ready for rows";
    return false;
  }
  PendingRow& row = filling->rows[filling->count++];
  row.status.assign(status);
  row.leftRowid = leftRowid;
  row.rightRowid = rightRowid;
  if (leftKey) row.leftKey = *leftKey; else row.leftKey.reset();
  if (rightKey) row.rightKey = *rightKey; else row.rightKey.reset();
  if (diffColumns) row.diffColumns.assign(*diffColumns); else row.diffColumns.clear();
  ++recorded;
  if (filling->count == kBatchRows) return handOver(error);
  return true;
}

bool DiffStore::finish(std::string& error) {
  if (filling && filling->count > 0) {
    std::lock_guard<std::mutex> lock(mutex);
    full.push_back(filling);
    filling = nullptr;
  }
  filling = nullptr;
  stopWriter();  // writes what is queued, then ends
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (failed) {
      error = writeError;
      return false;
    }
  }
  insert.finalize();
  batchInsert.finalize();
  return database.exec("COMMIT;", &error);
}

}  // namespace zt::sqlite
