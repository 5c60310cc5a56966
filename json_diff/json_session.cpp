/*
 * Finds merged rows by id and brings the row tree up to date after an edit. The changed side is
 * parsed again, both sides are made streams if either is one, and computeMatch then rebuilds the
 * rows from the two documents.
 */
#include "json_diff/json_session.h"

#include "json_diff/document_parser.h"
#include "json_diff/row_labels.h"
#include "json_diff/tree_matcher.h"

namespace zt::json {

void JsonSession::reset() {
  left.clear();
  right.clear();
  overrides.clear();
  // Swapping with an empty vector gives the memory back, which clear() would keep.
  std::vector<DiffRow>().swap(rows);
  std::vector<std::uint32_t>().swap(childRows);
  std::vector<ArrayMatch>().swap(arrayMatches);
  rowById.clear();
  rootRow = kNoIndex;
  sessionOpen = false;
}

std::uint32_t JsonSession::findRow(const std::string& id) const {
  // The index proposes row numbers; comparing the full id confirms the right one.
  return rowById.find(id, [&](std::uint32_t row) { return row < rows.size() && rowId(*this, row) == id; });
}

std::optional<std::string> JsonSession::reparseAndRematch(Side side) {
  // Read before parsing, which can change isNdjson on this side.
  const bool asStream = isStream();
  JsonDocument& changed = document(side);
  StoreShape shape = storeShape;
  shape.alone = true;
  if (auto error = parseDocument(changed, parser, asStream, shape)) {
    rows.clear();
    childRows.clear();
    arrayMatches.clear();
    rowById.clear();
    rootRow = kNoIndex;
    return error;
  }
  if (asStream && !changed.isNdjson) wrapAsStream(changed);
  // New text may have become a stream of records; the other side must then be one too.
  JsonDocument& other = document(side == Side::Left ? Side::Right : Side::Left);
  if (changed.isNdjson && !other.isNdjson) wrapAsStream(other);
  computeMatch(*this);
  return std::nullopt;
}

}  // namespace zt::json
