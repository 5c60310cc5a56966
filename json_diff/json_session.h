// The open JSON comparison: the two documents, the array-matching overrides and the merged
// row tree. One per JsonEngine, used only on the request worker thread. Rows and node
// stores are rebuilt whole after every change; failures come back as message texts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "json_diff/deep_work.h"
#include "json_diff/diff_row.h"
#include "json_diff/document_parser.h"
#include "json_diff/json_document.h"
#include "json_diff/row_id_index.h"

namespace zt::json {

enum class Side { Left, Right };

class JsonSession {
 public:
  // Reused for every parse of the session; the library's default limits.
  simdjson::ondemand::parser parser;
  JsonDocument left;   // side "a"
  JsonDocument right;  // side "b"
  StoreShape storeShape;  // how much of each document the node stores keep
  std::map<std::string, std::string> overrides;  // row id -> "position", "order" or a field

  std::vector<DiffRow> rows;
  std::vector<std::uint32_t> childRows;  // child rows of each expanded row form one run
  std::vector<ArrayMatch> arrayMatches;
  RowIdIndex rowById;  // first row with an id keeps it
  std::uint32_t rootRow = kNoIndex;
  // Per row, what the listing filters test (see rowFilterBits), kept beside the rows so
  // that filtering millions of child rows reads one byte each.
  std::vector<std::uint8_t> rowFilter;

  bool sessionOpen = false;
  double elapsedMs = 0;  // last full computation (open, re-match or edit)

  JsonDocument& document(Side side) { return side == Side::Left ? left : right; }
  const JsonDocument& document(Side side) const { return side == Side::Left ? left : right; }
  bool isStream() const { return left.isNdjson || right.isNdjson; }

  // Clears both documents, their texts, the overrides and the tree; sessionOpen false.
  void reset();
  // Row index for an id, or kNoIndex.
  std::uint32_t findRow(const std::string& id) const;

  // After the text of one side changed: parse that side again (as a stream when either side
  // was one before, wrapping a JSON result as a one-record stream), then rebuild the tree.
  // Returns the parse message on failure (nothing on success); the tree is then left empty
  // and must not be used.
  std::optional<std::string> reparseAndRematch(Side side);
};

}  // namespace zt::json
