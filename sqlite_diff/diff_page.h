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

// " WHERE _rowid_ = ?1" | " WHERE k1 = ?1 AND k2 = ?2 ..." (the comparison's key) | "": how
// one row of the table is found again from what the diff store kept.
std::string rowLocator(const TableComparison& comparison, const SqliteTable& table);

// SELECT all columns FROM table, then rowLocator.
std::string buildRowFetch(const TableComparison& comparison, const SqliteTable& table);

}  // namespace zt::sqlite
