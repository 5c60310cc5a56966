// Test helpers: a scratch folder per test and SQLite databases built from SQL text.
#pragma once

#include <sqlite3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_engine.h"
#include "tests/support/test_system.h"

namespace zt::sqlite::testing {

class ScratchFolder {
 public:
  ScratchFolder() : folder(zt::testing::createScratchFolder("zt_sqlite_test_")) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  const std::filesystem::path& root() const { return folder; }

 private:
  std::filesystem::path folder;
};

// Creates (or extends) the database at `path` by running `sql`; fails the test on error.
inline void makeDatabase(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  char* message = nullptr;
  int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(result, SQLITE_OK) << text << "\nin: " << sql;
}

inline std::string readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Bytes and modification time of a file, to prove that a command never wrote to it.
struct FileSnapshot {
  std::string bytes;
  std::filesystem::file_time_type modified;
  bool exists = false;

  static FileSnapshot of(const std::string& path) {
    FileSnapshot snapshot;
    std::error_code error;
    snapshot.exists = std::filesystem::is_regular_file(path, error);
    if (snapshot.exists) {
      snapshot.bytes = readBytes(path);
      snapshot.modified = std::filesystem::last_write_time(path, error);
    }
    return snapshot;
  }
  bool operator==(const FileSnapshot& other) const {
    return exists == other.exists && bytes == other.bytes && modified == other.modified;
  }
};

// Opens a pair and expects success.
inline Json openPair(SqliteEngine& engine, const std::string& left, const std::string& right) {
  Json result = engine.open(left, right);
  EXPECT_EQ(result.value("kind", ""), "ok") << result.dump();
  return result;
}

// The overview item whose left (or, for a right-only item, right) name is `name`.
inline Json itemNamed(const Json& openResult, const std::string& name) {
  for (const Json& item : openResult["items"])
    if (item["left"] == name || (item["left"].is_null() && item["right"] == name)) return item;
  return nullptr;
}

}  // namespace zt::sqlite::testing
