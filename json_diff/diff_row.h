// The merged difference tree: one DiffRow pairs a left node with a right node (either may
// be absent). Rows live in JsonSession::rows and are only appended until the
// next computeMatch, so row indices stay valid until then. kNoIndex marks "none". A row's
// id and label are derived when asked for (row_labels.h), not kept: rows are many.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json_diff/json_node.h"

namespace zt::json {

enum class RowStatus : std::uint8_t { Same = 0, Changed = 1, Type = 2, LeftOnly = 3, RightOnly = 4 };

enum class ArrayMode : std::uint8_t { Key = 1, Order = 2, Position = 3 };

struct DiffRow {
  std::uint32_t parentRow = kNoIndex;
  std::uint32_t leftNode = kNoIndex;
  std::uint32_t rightNode = kNoIndex;
  std::uint32_t firstChildRow = kNoIndex;  // position in childRows
  std::uint32_t childRowCount = 0;
  std::uint32_t changed = 0;  // differing leaves below (or at) this row
  std::uint32_t added = 0;
  std::uint32_t removed = 0;
  std::uint32_t arrayMatch = kNoIndex;  // index into arrayMatches
  NodeKind kind = NodeKind::Null;       // left node's kind, or the only node's
  RowStatus status = RowStatus::Same;
  bool expanded = true;  // child rows built (or none exist)

  bool hasLeft() const { return leftNode != kNoIndex; }
  bool hasRight() const { return rightNode != kNoIndex; }
  std::uint64_t diffLeaves() const { return std::uint64_t{changed} + added + removed; }
};

// What the listing filters test of a row, in one byte: its status in the low bits, and
// whether changed, added or removed leaves lie below it.
namespace row_filter {
inline constexpr std::uint8_t kStatusMask = 0x07;
inline constexpr std::uint8_t kChangedBelow = 0x08;
inline constexpr std::uint8_t kAddedBelow = 0x10;
inline constexpr std::uint8_t kRemovedBelow = 0x20;
}  // namespace row_filter

inline std::uint8_t rowFilterBits(const DiffRow& row) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(row.status) |
                                   (row.changed > 0 ? row_filter::kChangedBelow : 0) |
                                   (row.added > 0 ? row_filter::kAddedBelow : 0) |
                                   (row.removed > 0 ? row_filter::kRemovedBelow : 0));
}

// How one array row's elements were paired.
struct ArrayMatch {
  ArrayMode mode = ArrayMode::Order;
  std::string field;                    // key field in key mode, else empty
  std::vector<std::string> candidates;  // usable key fields, in candidate order
  bool automatic = true;                // no override chose the mode
  bool orderDiffers = false;            // key mode: matched elements in another order
};

}  // namespace zt::json
