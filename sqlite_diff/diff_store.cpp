#include "sqlite_diff/diff_store.h"

#include <chrono>
#include <system_error>

namespace zt::sqlite {

namespace {

constexpr const char* kSchema =
    "PRAGMA synchronous = OFF;PRAGMA journal_mode = MEMORY;PRAGMA temp_store = MEMORY;CREATE TABLE diff_rows (  seq "
    "INTEGER PRIMARY KEY AUTOINCREMENT,  status TEXT NOT NULL,  left_rowid INTEGER,  right_rowid INTEGER,  left_pk "
    "TEXT,  right_pk TEXT,  diff_cols TEXT);";

constexpr const char* kInsert =
    "INSERT INTO diff_rows(status, left_rowid, right_rowid, left_pk, right_pk, diff_cols) VALUES(?, ?, ?, ?, ?, ?)";

// Kept up to date while rows are written: in measurements this costs less than sorting
// all rows into a new index at the end, and a page never waits for it.
constexpr const char* kStatusIndex = "CREATE INDEX idx_diff_status ON diff_rows(status, seq);";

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
  // NOMUTEX: the store is used by one thread only.
  store->database = SqliteConnection::open(
      store->file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
      error, "Cannot create temp index");
  if (!store->database) {
    store->file.clear();  // nothing of ours to delete
    return nullptr;
  }
  if (!store->database.exec(kSchema, &error) || !store->database.exec(kStatusIndex, &error))
    return nullptr;  // the destructor deletes the file
  return store;
}

DiffStore::~DiffStore() {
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
  for (std::size_t row = 1; row < kBatchRows; ++row) batch += ",(?, ?, ?, ?, ?, ?)";
  if (insert) batchInsert = SqliteStatement::prepare(database, batch);
  if (!insert || !batchInsert) error = database.errorMessage();
  return insert && batchInsert;
}

bool DiffStore::begin(std::string& error) { return database.exec("BEGIN TRANSACTION;", &error); }

void DiffStore::bindRow(SqliteStatement& statement, int firstParameter, const PendingRow& row) {
  bindStaticText(statement, firstParameter, row.status);
  if (row.leftRowid) statement.bindInt64(firstParameter + 1, *row.leftRowid);
  if (row.rightRowid) statement.bindInt64(firstParameter + 2, *row.rightRowid);
  if (row.leftKey) bindStaticText(statement, firstParameter + 3, *row.leftKey);
  if (row.rightKey) bindStaticText(statement, firstParameter + 4, *row.rightKey);
  if (!row.diffColumns.empty()) bindStaticText(statement, firstParameter + 5, row.diffColumns);
}

bool DiffStore::flush(std::string& error) {
  const std::size_t count = pendingCount;
  pendingCount = 0;  // also after a failure: the buffer never overflows
  if (count == kBatchRows) {
    batchInsert.reset();
    for (std::size_t index = 0; index < count; ++index)
      bindRow(batchInsert, static_cast<int>(index) * kParametersPerRow + 1, pending[index]);
    if (batchInsert.step() != SQLITE_DONE) {
      error = database.errorMessage();
      return false;
    }
  } else {
    for (std::size_t index = 0; index < count; ++index) {
      insert.reset();
      bindRow(insert, 1, pending[index]);
      if (insert.step() != SQLITE_DONE) {
        error = database.errorMessage();
        return false;
      }
    }
  }
  return true;
}

bool DiffStore::record(std::string_view status, std::optional<std::int64_t> leftRowid,
                       std::optional<std::int64_t> rightRowid, const std::string* leftKey, const std::string* rightKey,
                       const std::string* diffColumns, std::string& error) {
  PendingRow& row = pending[pendingCount++];
  row.status.assign(status);
  row.leftRowid = leftRowid;
  row.rightRowid = rightRowid;
  if (leftKey) row.leftKey = *leftKey; else row.leftKey.reset();
  if (rightKey) row.rightKey = *rightKey; else row.rightKey.reset();
  if (diffColumns) row.diffColumns.assign(*diffColumns); else row.diffColumns.clear();
  ++recorded;
  if (pendingCount == kBatchRows && !flush(error)) return false;
  if (recorded % kRowsPerTransaction == 0) {
    if (!flush(error)) return false;
    return database.exec("COMMIT; BEGIN TRANSACTION;", &error);
  }
  return true;
}

bool DiffStore::finish(std::string& error) {
  if (!flush(error)) return false;
  insert.finalize();
  batchInsert.finalize();
  return database.exec("COMMIT;", &error);
}

}  // namespace zt::sqlite
