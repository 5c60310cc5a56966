// db.copyRows: brings chosen rows of the active comparison over to the other side: a row
// only the source holds is inserted, a changed row updated, a row only the target holds
// deleted, every column both tables have taking the source's value (ignored columns and
// tolerance included: the target row becomes equal). All rows are written in one
// transaction of a connection of its own; any failure rolls it back, leaving the target's
// bytes as they were. The first copy to a side in a session backs that side up first, as
// db.applySync does. The comparison is then made again with the options it had.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

// `rows` are "seq" values of the comparison's pages. The success result, with the fresh
// comparison's summary in "summary", or {"error": text} (plus "backupPath" once a backup
// exists).
Json copyRows(SqliteSession& session, const std::string& direction, const std::string& table,
              const std::vector<std::int64_t>& rows);

}  // namespace zt::sqlite
