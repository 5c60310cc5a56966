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

// The backup taken before the first write to `targetPath`: a complete copy in a new file
// named target + ".bak_" + timestamp (+ "_1", "_2", ... when taken), never an existing
// file. Returns false and sets `error`; a partial copy is removed.
bool backUpTarget(const std::string& targetPath, std::string& backupPath, std::string& error);

// The local date and time as "%Y%m%d_%H%M%S".
std::string timestampText();

}  // namespace zt::sqlite
