// db.exportReport: a self-contained HTML page (inline style sheet, no scripts) that sums
// up the open database pair: paths, time, counts, the overview table and the columns of
// every pair whose structure differs. Reopens the pair first, so it drops any active
// table comparison. Failures are {"error": text}; a report cut by a failed write is one.
#pragma once

#include <string>
#include <string_view>

#include "protocol/protocol.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

Json exportReport(SqliteSession& session, const std::string& outputPath);

// & < > " ' replaced by their character references; every other byte copied.
std::string htmlEscape(std::string_view text);

}  // namespace zt::sqlite
