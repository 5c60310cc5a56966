// The session snapshot returned by json.open and by every edit command: paths, sizes,
// flags, the root row and the first opened rows with their pages. May expand rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "json_diff/row_listing.h"

namespace zt::json {

// Undo and redo availability per side; the history belongs to the edit commands.
struct HistoryFlags {
  bool canUndoLeft = false;
  bool canUndoRight = false;
  bool canRedoLeft = false;
  bool canRedoRight = false;
};

// The snapshot built from the listing of `arguments` (limit clamped to 10..2000), opening
// the rows of its expandedIds when given.
Json buildSnapshot(JsonSession& session, const SnapshotArguments& arguments, const HistoryFlags& history);

}  // namespace zt::json
