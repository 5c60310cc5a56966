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

// A non-empty `search` keeps only the rows where some value of either side contains it,
// ASCII case folded; "totalFiltered" then counts those rows. Searching reads every row of
// the filter, so it costs one pass over the comparison per page.
Json readPage(SqliteSession& session, std::int64_t offset, std::int64_t limit, const std::string& filter,
              const std::string& search = {});

}  // namespace zt::sqlite
