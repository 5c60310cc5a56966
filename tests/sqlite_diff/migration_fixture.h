// Test helpers for the migration script and the sync: running the sqlite3 shell and
// sqldiff (Debian sqlite3-tools) on fixture databases, and checking that a target has
// become equal to its source.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "core/protocol.h"
#include "sqlite_diff/sqlite_engine.h"
#include "tests/sqlite_diff/sqlite_fixture.h"

namespace zt::sqlite::testing {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

inline std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char character : text) quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
  return quoted + "'";
}

inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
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

// Items of an open result whose status is not "same".
inline Json itemsNotSame(const Json& openResult) {
  Json different = Json::array();
  if (!openResult.contains("items")) return openResult;
  for (const Json& item : openResult["items"])
    if (item.value("status", "") != "same") different.push_back(item);
  return different;
}

}  // namespace zt::sqlite::testing
