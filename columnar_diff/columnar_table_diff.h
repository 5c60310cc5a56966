// table.compare and table.page for the columnar engine: rows paired by position or by
// key columns are classified inside DuckDB into scratch tables (__zt_diff, __zt_changes,
// __zt_by_status, and numbered copies of the sides when they cannot be read by position), so
// that a page of any filter at any offset is a range read; the session keeps only the column
// plan and four counts. Failures are {"error": text} objects, and a failed compare leaves no
// active diff. Called on the request worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "columnar_diff/columnar_session.h"
#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"
#include "protocol/table_compare_options.h"

namespace zt::columnar {

// The summary object of a completed compare, or {"error": text}. Rows pair by position, or
// by the options' key columns (which must be unique on each side); without key columns the
// summary carries "keyProposal". "columnRoles" says per column whether it was compared,
// whenever an option changes that. Raising `cancel` (may be null) interrupts the running
// query: the compare fails with "Cancelled." and drops its scratch tables.
Json compareTables(ColumnarSession& session, const std::string& leftName, const std::string& rightName,
                   const TableCompareOptions& options = {}, CancelSignal* cancel = nullptr);

// One page of the last compare (offset clamped to >= 0, limit to 1..2000, 200 when <= 0),
// or {"error": text}.
Json pageRows(const ColumnarSession& session, std::int64_t offset, std::int64_t limit, const std::string& filter);

}  // namespace zt::columnar
