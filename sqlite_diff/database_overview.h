// db.open of the SQLite engine: opens both files read-only, loads both schemas, pairs the
// tables by name and gives each pair a status from the structure check and a quick data
// check. Failures come back as {"kind": "error", ...} results; nothing is ever written.
#pragma once

#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "sqlite_diff/schema_model.h"
#include "sqlite_diff/sqlite_handles.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

// Replaces the session's pair; returns the open result object (success or failure). The
// session's cancel flag stops the counting and probing (the caller lowers it first).
Json openSqlite(SqliteSession& session, const std::string& leftPath, const std::string& rightPath);

// True when no data difference was found between `leftTable` on `leftConnection` and
// `rightTable` on `rightConnection` (row counts, extra columns holding values, rows in key
// order).
bool probeDataSame(const SqliteConnection& leftConnection, const SqliteTable& leftTable,
                   const SqliteConnection& rightConnection, const SqliteTable& rightTable);

}  // namespace zt::sqlite
