// Builds the merged row tree of a session from its two node stores and its overrides.
// Identical subtrees (equal hash and child count) stay unexpanded until ensureExpanded;
// rows are only appended, so indices stay valid until the next computeMatch.
#pragma once

#include <cstdint>

#include "json_diff/json_session.h"

namespace zt::json {

// Rebuilds rows, childRows, arrayMatches and rowById; sets rootRow (kNoIndex when a side
// has no root).
void computeMatch(JsonSession& session);
// Builds the child rows of a row not yet expanded; no-op for an unknown or expanded row.
void ensureExpanded(JsonSession& session, std::uint32_t row);
// Whether a listing should offer to open the row.
bool hasChildren(const JsonSession& session, const DiffRow& row, bool onlyDiff);

}  // namespace zt::json
