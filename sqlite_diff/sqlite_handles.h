// RAII owners of SQLite connections and prepared statements: each handle is closed or
// finalised exactly once, on every path, by its owner's destructor. Move-only; used on
// one thread at a time. Failures are values: false or an empty handle, with SQLite's text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zt::sqlite {

class SqliteConnection {
 public:
  SqliteConnection() = default;
  ~SqliteConnection();
  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // sqlite3_open_v2 with the default VFS. On a non-zero result the handle is closed and
  // this returns an empty connection and sets `error` to SQLite's text (or `fallbackError`
  // when SQLite returned no handle).
  static SqliteConnection open(const std::string& path, int flags, std::string& error,
                               std::string_view fallbackError);

  explicit operator bool() const { return handle != nullptr; }
  sqlite3* get() const { return handle; }
  void close() noexcept;

  // sqlite3_errmsg of the connection ("" when closed).
  std::string errorMessage() const;
  // sqlite3_exec of a statement list; returns false and sets `error` (when given) to
  // SQLite's text on failure.
  bool exec(const std::string& sql, std::string* error = nullptr);

 private:
  sqlite3* handle = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Prepares the first statement of `sql`; returns an empty statement when preparing failed
  // (the connection's errorMessage() then tells why) or the connection is closed.
  static SqliteStatement prepare(const SqliteConnection& connection, const std::string& sql);

  explicit operator bool() const { return handle != nullptr; }
  sqlite3_stmt* get() const { return handle; }
  void finalize() noexcept;

  int step() { return sqlite3_step(handle); }
  void reset() {
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
  }

  // Bind helpers; parameters count from 1. Text and blobs are copied by SQLite.
  int bindText(int parameter, std::string_view text);
  int bindBlob(int parameter, const void* bytes, std::size_t size);
  int bindInt64(int parameter, std::int64_t value) { return sqlite3_bind_int64(handle, parameter, value); }
  int bindDouble(int parameter, double value) { return sqlite3_bind_double(handle, parameter, value); }
  int bindNull(int parameter) { return sqlite3_bind_null(handle, parameter); }

  // Column readers; text of a NULL cell is "".
  int columnType(int column) const { return sqlite3_column_type(handle, column); }
  bool isNull(int column) const { return columnType(column) == SQLITE_NULL; }
  std::int64_t columnInt64(int column) const { return sqlite3_column_int64(handle, column); }
  double columnDouble(int column) const { return sqlite3_column_double(handle, column); }
  std::string columnText(int column) const;
  int columnCount() const { return sqlite3_column_count(handle); }

 private:
  sqlite3_stmt* handle = nullptr;
};

}  // namespace zt::sqlite
