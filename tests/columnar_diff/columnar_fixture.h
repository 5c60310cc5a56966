// Shared by the columnar tests: a binding that loads the runtime copied by the build, a
// temporary folder removed at the end, and a scratch DuckDB database that writes fixture
// files (CSV, Parquet, DuckDB databases) from SQL text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>

#include "columnar_diff/duckdb_binding.h"
#include "columnar_diff/duckdb_database.h"
#include "text/sql_quoting.h"

namespace zt::columnar::testing {

inline DuckDbBinding& runtimeBinding() {
  static DuckDbBinding binding(DuckDbLibrarySearch{ZT_DUCKDB_RUNTIME_FOLDER, {}, false});
  return binding;
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() / ("zt_columnar_test_" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string file(const std::string& name) const { return (path / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream out(path / name, std::ios::binary);
    out << text;
    return file(name);
  }

  std::filesystem::path path;
};

// Runs fixture statements in a private in-memory database of the runtime.
class FixtureWriter {
 public:
  FixtureWriter() {
    if (!runtimeBinding().ensureLoaded()) {
      ADD_FAILURE() << runtimeBinding().lastError();
      return;
    }
    auto opened = DuckDbDatabase::openInMemory(runtimeBinding());
    if (auto* database = std::get_if<DuckDbDatabase>(&opened)) connection.emplace(std::move(*database));
  }

  void run(const std::string& sql) {
    ASSERT_TRUE(connection) << "no fixture database";
    std::string errorText;
    ASSERT_TRUE(runtimeBinding().runQuery(connection->connection(), sql, nullptr, errorText)) << sql << "\n" << errorText;
  }

  // Writes the rows of `select` to `path` as CSV with a header, or as Parquet.
  void csv(const std::string& path, const std::string& select) {
    run("COPY (" + select + ") TO " + text::quoteLiteral(path) + " (HEADER)");
  }
  void parquet(const std::string& path, const std::string& select) {
    run("COPY (" + select + ") TO " + text::quoteLiteral(path) + " (FORMAT parquet)");
  }
  // Creates a DuckDB database file at `path` by running `statements` with it as the
  // default catalog.
  void database(const std::string& path, const std::string& statements) {
    run("ATTACH " + text::quoteLiteral(path) + " AS fixture_db");
    run("USE fixture_db");
    run(statements);
    run("USE memory");
    run("DETACH fixture_db");
  }

 private:
  std::optional<DuckDbDatabase> connection;
};

}  // namespace zt::columnar::testing
