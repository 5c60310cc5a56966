// db.exportReport: a self-contained HTML page (inline style sheet in the pages' status
// colours, no scripts) that sums up the open database pair for a person: paths, date,
// counts in words, every pair with its status and row counts, and for each pair whose
// structure differs the changed columns, key, definition, indexes and triggers. Reopens
// the pair first, so it drops any active table comparison. Failures are {"error": text};
// a report cut by a failed write is one.
#pragma once

#include <string>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

Json exportReport(SqliteSession& session, const std::string& outputPath);

}  // namespace zt::sqlite
