// A private in-memory DuckDB database with its one connection, both closed together.
// Owned by the columnar session; used only on the request worker thread.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "columnar_diff/duckdb_binding.h"

namespace zt::columnar {

class DuckDbDatabase {
 public:
  // Opens ":memory:" and connects to it; returns the error text on failure: DuckDB's message
  // or "Failed to initialize DuckDB engine" for the database, "Failed to connect DuckDB" for
  // the connection. The binding must be loaded and outlive the object.
  static std::variant<DuckDbDatabase, std::string> openInMemory(const DuckDbBinding& binding);

  ~DuckDbDatabase();
  DuckDbDatabase(DuckDbDatabase&& other) noexcept;
  DuckDbDatabase& operator=(DuckDbDatabase&& other) noexcept;
  DuckDbDatabase(const DuckDbDatabase&) = delete;
  DuckDbDatabase& operator=(const DuckDbDatabase&) = delete;

  DuckDbConnectionHandle connection() const { return connectionHandle; }
  // Any thread, while the object lives: the query running on the connection fails soon.
  void interrupt() const;
  const DuckDbBinding& binding() const { return *owner; }

 private:
  explicit DuckDbDatabase(const DuckDbBinding& binding) : owner(&binding) {}
  void release();

  const DuckDbBinding* owner;
  DuckDbDatabaseHandle databaseHandle = nullptr;
  DuckDbConnectionHandle connectionHandle = nullptr;
};

}  // namespace zt::columnar
