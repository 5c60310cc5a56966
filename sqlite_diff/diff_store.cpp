#include "sqlite_diff/diff_store.h"

#include <chrono>
#include <system_error>

namespace zt::sqlite {

namespace {

constexpr const char* kSchema =
    "PRAGMA synchronous = OFF;PRAGMA journal_mode = MEMORY;PRAGMA temp_store = MEMORY;CREATE TABLE diff_rows (  seq "
    "INTEGER PRIMARY KEY AUTOINCREMENT,  status TEXT NOT NULL,  left_rowid INTEGER,  right_rowid INTEGER,  left_pk "
    "TEXT,  right_pk TEXT,  diff_cols TEXT);";

constexpr std::uint64_t kRowsPerTransaction = 10000;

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
  store->database = SqliteConnection::open(
      store->file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
      error, "Cannot create temp index");
  if (!store->database) {
    store->file.clear();  // nothing of ours to delete
    return nullptr;
  }
  if (!store->database.exec(kSchema, &error)) return nullptr;  // the destructor deletes the file
  return store;
}

DiffStore::~DiffStore() {
  insert.finalize();
  database.close();
  if (!file.empty()) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

bool DiffStore::prepareInsert(std::string& error) {
  insert = SqliteStatement::prepare(database,
                                    "INSERT INTO diff_rows(status, left_rowid, right_rowid, left_pk, right_pk, "
                                    "diff_cols) VALUES(?, ?, ?, ?, ?, ?)");
  if (!insert) error = database.errorMessage();
  return static_cast<bool>(insert);
}

bool DiffStore::begin(std::string& error) { return database.exec("BEGIN TRANSACTION;", &error); }

bool DiffStore::record(std::string_view status, std::optional<std::int64_t> leftRowid,
                       std::optional<std::int64_t> rightRowid, const std::string* leftKey, const std::string* rightKey,
                       const std::string* diffColumns, std::string& error) {
  insert.reset();
  // The texts outlive the step below, so SQLite need not copy them.
  sqlite3_stmt* row = insert.get();
  sqlite3_bind_text(row, 1, status.data(), static_cast<int>(status.size()), SQLITE_STATIC);
  if (leftRowid) insert.bindInt64(2, *leftRowid);
  if (rightRowid) insert.bindInt64(3, *rightRowid);
  if (leftKey) sqlite3_bind_text(row, 4, leftKey->data(), static_cast<int>(leftKey->size()), SQLITE_STATIC);
  if (rightKey) sqlite3_bind_text(row, 5, rightKey->data(), static_cast<int>(rightKey->size()), SQLITE_STATIC);
  if (diffColumns && !diffColumns->empty())
    sqlite3_bind_text(row, 6, diffColumns->data(), static_cast<int>(diffColumns->size()), SQLITE_STATIC);
  if (insert.step() != SQLITE_DONE) {
    error = database.errorMessage();
    return false;
  }
  ++recorded;
  if (recorded % kRowsPerTransaction == 0) return database.exec("COMMIT; BEGIN TRANSACTION;", &error);
  return true;
}

bool DiffStore::finish(std::string& error) {
  insert.finalize();
  return database.exec("COMMIT;CREATE INDEX idx_diff_status ON diff_rows(status, seq);", &error);
}

}  // namespace zt::sqlite
