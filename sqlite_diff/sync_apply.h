// db.applySync: runs the migration script on the target database file itself, after a
// complete backup copy of it has been made next to it. The script runs inside one
// transaction, so any failure leaves the target as it was. Closes the session's
// read-only connections for the write and reopens the pair before returning.
#pragma once

#include <string>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

// The success result with a fresh overview, or {"error": text} (plus "backupPath" once a
// backup exists).
Json applySync(SqliteSession& session, const std::string& direction, bool includeDrops);

// Copies the database at `sourcePath` into `backupPath` through SQLite's online backup,
// all pages in one step; returns false and sets `error` when the copy is not complete.
bool backupDatabase(const std::string& sourcePath, const std::string& backupPath, std::string& error);

// The local date and time as "%Y%m%d_%H%M%S".
std::string timestampText();

}  // namespace zt::sqlite
