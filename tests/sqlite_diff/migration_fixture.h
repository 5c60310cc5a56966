// Test helpers for the migration script and the sync: running the sqlite3 shell and
// sqldiff (Debian sqlite3-tools) on fixture databases, and checking that a target has
// become equal to its source.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"
#include "tests/support/test_system.h"

namespace zt::sqlite::testing {

using zt::testing::CommandResult;
using zt::testing::runCommand;

inline std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char character : text) quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
  return quoted + "'";
}

// What sqldiff would change to turn `target` into `source`; "" when they hold the same
// tables and rows. Tables with a declared primary key are paired by it, as the script
// does (rowids of other rows are not data the script carries).
inline std::string sqldiffOf(const std::string& target, const std::string& source) {
  CommandResult result = runCommand("sqldiff --primarykey " + shellQuote(target) + " " + shellQuote(source));
  if (result.exitCode != 0) return "sqldiff failed: " + result.output;
  return result.output;
}

// Runs a script file with the sqlite3 shell on `database`, stopping at the first error.
inline CommandResult runShellScript(const std::string& database, const std::string& scriptPath) {
  return runCommand("sqlite3 -bail " + shellQuote(database) + " < " + shellQuote(scriptPath));
}

// A CREATE text without its white space and identifier quotes (outside '...' literals),
// so that texts that differ only in layout or quoting compare equal.
inline std::string layoutFree(const std::string& sql) {
  std::string result;
  bool inLiteral = false;
  for (char character : sql) {
    if (character == '\'') inLiteral = !inLiteral;
    if (!inLiteral && (std::isspace(static_cast<unsigned char>(character)) || character == '"' || character == '[' ||
                       character == ']' || character == '`'))
      continue;
    result += character;
  }
  return result;
}

// The catalog (type, name, CREATE text without layout and quoting) and every ordinary
// table's rows, shadow tables included, each row as its cells' storage classes and exact
// bytes, rows sorted: equal dumps mean equal schema and content, whatever the rowids.
// Unlike sqldiff this also matches rows whose key is NULL.
inline std::string contentDump(const std::string& path) {
  sqlite3* db = nullptr;
  std::string dump;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + path;
  }
  auto rowsOf = [&](const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      rows.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        int type = sqlite3_column_type(statement, column);
        // INTEGER 5 and REAL 5.0 count as the same value, as in the comparison itself.
        double real = type == SQLITE_FLOAT ? sqlite3_column_double(statement, column) : 0.0;
        bool integral = type == SQLITE_FLOAT && real == static_cast<double>(static_cast<long long>(real)) &&
                        real > -9.2e18 && real < 9.2e18 && !(real == 0.0 && std::signbit(real));
        row += std::to_string(type == SQLITE_FLOAT ? SQLITE_INTEGER : type) + ":";
        if (type == SQLITE_INTEGER) row += std::to_string(sqlite3_column_int64(statement, column));
        if (integral) row += std::to_string(static_cast<long long>(real));
        if (type == SQLITE_FLOAT && !integral) {
          double value = real;
          char bits[sizeof value];
          std::memcpy(bits, &value, sizeof value);
          row.append(bits, sizeof value);
        }
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
          const void* bytes = sqlite3_column_blob(statement, column);
          if (bytes) row.append(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        }
        row += "|";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  };
  for (const std::string& entry : rowsOf("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))
    dump += layoutFree(entry) + "\n";
  for (const std::string& entry :
       rowsOf("SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name")) {
    std::string name = entry.substr(2, entry.size() - 3);  // "3:" + name + "|"
    std::string quoted = "\"";
    for (char character : name) quoted += character == '"' ? std::string("\"\"") : std::string(1, character);
    quoted += "\"";
    std::vector<std::string> rows = rowsOf("SELECT * FROM " + quoted);
    std::sort(rows.begin(), rows.end());
    dump += "table " + name + "\n";
    for (const std::string& row : rows) dump += row + "\n";
  }
  sqlite3_close(db);
  return dump;
}

// The rows of a checking PRAGMA ("integrity_check", "foreign_key_check"), one per line.
inline std::string pragmaRows(const std::string& path, const std::string& pragma) {
  sqlite3* db = nullptr;
  std::string rows;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, ("PRAGMA " + pragma).c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
          const unsigned char* text = sqlite3_column_text(statement, column);
          rows += (column > 0 ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows += "\n";
      }
    } else {
      rows = std::string("cannot run: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
  } else {
    rows = "cannot open " + path;
  }
  sqlite3_close(db);
  return rows;
}

// The target passes the integrity and foreign-key checks wherever the source does.
inline void expectChecksPassLikeSource(const std::string& target, const std::string& source) {
  if (pragmaRows(source, "integrity_check") == "ok\n") {
    EXPECT_EQ(pragmaRows(target, "integrity_check"), "ok\n");
  }
  if (pragmaRows(source, "foreign_key_check").empty()) {
    EXPECT_EQ(pragmaRows(target, "foreign_key_check"), "");
  }
}

// Points the system temporary folder (TMPDIR, TMP on Windows) at another folder for the
// object's life.
class TemporaryFolderOverride {
 public:
  explicit TemporaryFolderOverride(const std::string& folder) {
    if (const char* old = std::getenv(zt::testing::kTemporaryFolderVariable)) previous = old;
    zt::testing::setEnvironment(zt::testing::kTemporaryFolderVariable, folder);
  }
  TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
  TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;
  ~TemporaryFolderOverride() { zt::testing::setEnvironment(zt::testing::kTemporaryFolderVariable, previous); }

 private:
  std::optional<std::string> previous;
};

// Items of an open result whose status is not "same", apart from virtual tables whose
// module this build lacks: those can never be read, so never be "same".
inline Json itemsNotSame(const Json& openResult) {
  Json different = Json::array();
  if (!openResult.contains("items")) return openResult;
  for (const Json& item : openResult["items"])
    if (item.value("status", "") != "same" && item.value("reason", "") != "moduleMissing") different.push_back(item);
  return different;
}

// The part of a script between its transaction lines.
inline std::string scriptBody(const std::string& script) {
  const std::string begin = "BEGIN TRANSACTION;\n\n";
  const std::string end = "COMMIT;\nPRAGMA foreign_keys = ON;\n";
  std::size_t start = script.find(begin);
  if (start == std::string::npos || script.size() < end.size() ||
      script.compare(script.size() - end.size(), end.size(), end) != 0)
    return "malformed script: " + script;
  start += begin.size();
  return script.substr(start, script.size() - end.size() - start);
}

// One pair of databases given as SQL text.
struct PairCase {
  std::string name;
  std::string leftSql;
  std::string rightSql;
  // sqldiff matches keys with "=", so it never pairs rows whose key is NULL.
  bool sqldiffPairsAllRows = true;
};

// Makes the pair, then migrates a copy of the target with the db.migrationSql text run
// by the sqlite3 shell, and the target itself with db.applySync; each must end equal to
// the source by sqldiff, by the content dump (schema text and rows), by the integrity
// and foreign-key checks, and by a fresh db.open. The backup must hold the old target.
inline void expectScriptEqualizes(const PairCase& pair, const std::string& direction) {
  SCOPED_TRACE(pair.name + " " + direction);
  ScratchFolder folder;
  std::string left = folder.path("left.db");
  std::string right = folder.path("right.db");
  // One transaction each: a commit per row would make the fixtures slow to build.
  makeDatabase(left, "BEGIN;" + pair.leftSql + "COMMIT;");
  makeDatabase(right, "BEGIN;" + pair.rightSql + "COMMIT;");
  bool rightToLeft = direction == "rightToLeft";
  std::string source = rightToLeft ? right : left;
  std::string target = rightToLeft ? left : right;

  // The script text, run by the sqlite3 shell on a copy of the target.
  std::string shellTarget = folder.path("shell_target.db");
  std::filesystem::copy_file(target, shellTarget);
  std::string scriptPath = folder.path("script.sql");
  {
    SqliteEngine engine;
    ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
    Json script = engine.migrationSql(direction, scriptPath, true);
    ASSERT_TRUE(script.value("ok", false)) << script.dump();
  }
  CommandResult shell = runShellScript(shellTarget, scriptPath);
  ASSERT_EQ(shell.exitCode, 0) << shell.output << "\n" << readBytes(scriptPath);
  if (pair.sqldiffPairsAllRows) {
    EXPECT_EQ(sqldiffOf(shellTarget, source), "") << readBytes(scriptPath);
  }
  EXPECT_EQ(contentDump(shellTarget), contentDump(source)) << readBytes(scriptPath);
  expectChecksPassLikeSource(shellTarget, source);
  {
    SqliteEngine engine;
    Json reopened = rightToLeft ? engine.open(shellTarget, right) : engine.open(left, shellTarget);
    EXPECT_EQ(itemsNotSame(reopened), Json::array()) << readBytes(scriptPath);
  }

  // The same migration applied by db.applySync on the target itself.
  std::string original = folder.path("original_target.db");
  std::filesystem::copy_file(target, original);
  SqliteEngine engine;
  ASSERT_EQ(engine.open(left, right).value("kind", ""), "ok");
  Json applied = engine.applySync(direction, true);
  ASSERT_TRUE(applied.value("ok", false)) << applied.dump();
  EXPECT_EQ(applied["targetPath"], target);
  EXPECT_EQ(itemsNotSame(applied["overview"]), Json::array());
  if (pair.sqldiffPairsAllRows) {
    EXPECT_EQ(sqldiffOf(target, source), "");
  }
  EXPECT_EQ(contentDump(target), contentDump(source));
  expectChecksPassLikeSource(target, source);
  // The backup holds the target as it was.
  std::string backup = applied.value("backupPath", "");
  EXPECT_EQ(backup.rfind(target + ".bak_", 0), 0u) << backup;
  EXPECT_EQ(contentDump(backup), contentDump(original));
}

}  // namespace zt::sqlite::testing
