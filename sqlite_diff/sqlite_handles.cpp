/*
 * Opens, runs, prepares and releases SQLite handles on behalf of two owner classes that each hold
 * one raw pointer, null meaning empty. A connection comes from open, a statement from prepare on
 * that connection, and both builders return an empty object when SQLite refuses. Moving empties
 * the source, so one handle never has two owners, and releasing also sets the pointer to null, so
 * a repeated release does nothing.
 */
#include "sqlite_diff/sqlite_handles.h"

#include <utility>

namespace zt::sqlite {

SqliteConnection::~SqliteConnection() { close(); }

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  // Without this check a self-move would close the handle and then store the null left behind.
  if (this != &other) {
    close();
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

SqliteConnection SqliteConnection::open(const std::string& path, int flags, std::string& error,
                                        std::string_view fallbackError) {
  sqlite3* opened = nullptr;
  int result = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
  SqliteConnection connection;
  if (result != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails, and the reason lives in it,
    // so the text is copied before the close below. Closing a null handle does nothing.
    error = opened ? std::string(sqlite3_errmsg(opened)) : std::string(fallbackError);
    sqlite3_close_v2(opened);
    return connection;
  }
  connection.handle = opened;
  return connection;
}

void SqliteConnection::close() noexcept {
  // close_v2 defers the close until any statement still alive is finalised, so an
  // ordering slip between owners can never leak the connection.
  if (handle) sqlite3_close_v2(handle);
  handle = nullptr;
}

std::string SqliteConnection::errorMessage() const { return handle ? sqlite3_errmsg(handle) : ""; }

bool SqliteConnection::exec(const std::string& sql, std::string* error) {
  if (!handle) {
    if (error) *error = "database is not open";
    return false;
  }
  char* message = nullptr;
  int result = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message);
  if (result != SQLITE_OK && error) *error = message ? std::string(message) : errorMessage();
  // The text was allocated by SQLite and must go back through its own free, which accepts the null
  // left after a success.
  sqlite3_free(message);
  return result == SQLITE_OK;
}

SqliteStatement::~SqliteStatement() { finalize(); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    finalize();
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

SqliteStatement SqliteStatement::prepare(const SqliteConnection& connection, const std::string& sql) {
  SqliteStatement statement;
  if (!connection) return statement;
  sqlite3_stmt* prepared = nullptr;
  // The tail pointer is not asked for, so text after the first statement is ignored without an
  // error.
  if (sqlite3_prepare_v2(connection.get(), sql.c_str(), static_cast<int>(sql.size()), &prepared, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(prepared);
    return statement;
  }
  // An empty or comment-only text prepares to a null handle: the result stays empty.
  statement.handle = prepared;
  return statement;
}

void SqliteStatement::finalize() noexcept {
  if (handle) sqlite3_finalize(handle);
  handle = nullptr;
}

int SqliteStatement::bindText(int parameter, std::string_view text) {
  // The explicit length means the view needs no terminating NUL. A default-constructed view has
  // null data and binds NULL, while a view of an empty string binds empty text.
  return sqlite3_bind_text64(handle, parameter, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int SqliteStatement::bindBlob(int parameter, const void* bytes, std::size_t size) {
  // A zero-length blob still binds as a blob, not as NULL.
  if (size == 0) return sqlite3_bind_zeroblob(handle, parameter, 0);
  return sqlite3_bind_blob64(handle, parameter, bytes, size, SQLITE_TRANSIENT);
}

std::string SqliteStatement::columnText(int column) const {
  // The text is fetched before its size: this call may convert the cell to UTF-8, and the byte
  // count must be that of the converted form. Building by length keeps NUL bytes inside the text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, column));
  if (!text) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(handle, column)));
}

}  // namespace zt::sqlite
