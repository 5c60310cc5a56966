// db.migrationSql: one SQL script that, run against the target database of the open pair,
// makes its tables, views, indexes, triggers and rows equal to the source's. Only reads
// the two databases. A script that cannot be completed (a query or a write that fails) is
// never reported as one: the result is {"error": text} instead.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "sqlite_diff/script_output.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

// Writes the script to `outputPath`, or returns it in the result (its first 65536
// bytes) when the path is empty. "rightToLeft" makes the right side the source.
Json buildMigrationScript(SqliteSession& session, const std::string& direction, const std::string& outputPath,
                          bool includeDrops);

// Writes the whole script into `output` and counts its statements; returns false and sets
// `error` when a query fails. The session must be open; a failed write is kept by `output`.
bool writeMigrationScript(SqliteSession& session, bool rightToLeft, bool includeDrops, ScriptOutput& output,
                          std::uint64_t& statementCount, std::string& error);

// The storage tables of virtual tables among `tables`, read from `connection`: those
// SQLite itself reports (PRAGMA table_list type "shadow"; a name prefix alone would also
// catch real tables such as docs_archive), and, for a virtual table whose module this
// build lacks and so cannot report them, every table named after it plus "_".
std::set<std::string> shadowTableNames(const SqliteConnection& connection, const std::vector<SqliteTable>& tables);

// Only the second kind: the storage of virtual tables whose module is missing.
std::set<std::string> storageOfMissingModules(const std::vector<SqliteTable>& tables);

// True when `name` is one of `shadowNames`.
bool isShadowTable(const std::string& name, const std::set<std::string>& shadowNames);

}  // namespace zt::sqlite
