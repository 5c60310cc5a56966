// Row keys for the columnar engine: the proposal offered when the user names none (a
// declared primary key, else the shortest unique non-NULL set of shared columns) and the
// uniqueness check a chosen key must pass before rows are paired by it. Run on the
// request worker thread; a candidate is checked on a sample first, then on every row.
#pragma once

#include <string>
#include <vector>

#include "columnar_diff/columnar_session.h"
#include "protocol/cancel_signal.h"
#include "protocol/protocol.h"

namespace zt::columnar {

// {"columns": [...], "rule": "primaryKey" | "unique"}, or JSON null when no set of at most
// three shared columns is unique and non-NULL on both sides within the time cap.
// Remembered per table pair for the session's lifetime, unless `cancel` (may be null) was
// raised meanwhile: then null, and the next call tries again.
Json proposeKey(ColumnarSession& session, const ColumnarTable& left, const ColumnarTable& right,
                const CancelSignal* cancel = nullptr);

// Returns false and sets `error` when some key value occurs twice among the rows of
// `source` whose key columns are all non-NULL; the text names the side, key and value.
bool checkKeyUnique(const ColumnarSession& session, const std::string& source, const std::string& sideName,
                    const std::vector<std::string>& keyColumns, std::string& error);

}  // namespace zt::columnar
