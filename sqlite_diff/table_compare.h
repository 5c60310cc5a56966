// table.compare: one streaming merge of two ordered result sets into the session's diff
// store, paired by a shared primary key or by position. Returns the summary, or
// {"error": text}; a failed comparison leaves no comparison active.
#pragma once

#include <string>

#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"
#include "protocol/table_compare_options.h"
#include "sqlite_diff/sqlite_session.h"

namespace zt::sqlite {

// The options leave columns out ("shared", "ignoreColumns") or let numbers differ a little
// ("numericTolerance"); "columnRoles" in the summary then says which column was compared.
// Raising `cancel` (may be null) interrupts both connections: the compare fails with
// "Cancelled." and leaves no comparison and no scratch file.
Json compareTable(SqliteSession& session, const std::string& leftName, const std::string& rightName,
                  const ProgressSink& progress, const TableCompareOptions& options = {},
                  CancelSignal* cancel = nullptr);

// SELECT [_rowid_,] [key columns,] all columns FROM table ORDER BY key | _rowid_.
std::string buildOrderedSelect(const TableComparison& comparison, const SqliteTable& table);

}  // namespace zt::sqlite
