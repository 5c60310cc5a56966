// table.page: one window of the active comparison's diff store in merge order, each row's
// values re-read from the two source databases by _rowid_ or by key. Returns the page
// object or {"error": text}; a side that cannot be re-read shows as null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

Json readPage(SqliteSession& session, std::int64_t offset, std::int64_t limit, const std::string& filter);

}  // namespace zt::sqlite
