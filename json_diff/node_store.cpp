#include "json_diff/node_store.h"

#include <algorithm>

namespace zt::json {

std::uint32_t NodeStore::append() {
  records.emplace_back();
  return static_cast<std::uint32_t>(records.size() - 1);
}

void NodeStore::storeWideKey(std::uint32_t index, std::uint64_t distance, std::uint32_t keyField) {
  // Records are stored in index order, apart from a container finished after its members.
  auto at = std::lower_bound(wideKeys.begin(), wideKeys.end(), index,
                             [](const WideKey& key, std::uint32_t wanted) { return key.index < wanted; });
  if (at != wideKeys.end() && at->index == index) {
    *at = {index, distance, keyField};
  } else {
    wideKeys.insert(at, {index, distance, keyField});
  }
}

void NodeStore::appendShifted(const NodeStore& other, std::uint32_t childShift, std::uint32_t decodedShift) {
  records.reserve(records.size() + other.size());
  for (std::uint32_t i = 0; i < other.size(); ++i) {
    JsonNode node = other[i];
    if (node.firstChild >= 0) node.firstChild = static_cast<std::int32_t>(node.firstChildPosition() + childShift);
    if (node.hasFlag(node_flag::kEscapedKey)) node.keyRef = static_cast<std::int32_t>(node.keyOffset() + decodedShift);
    const std::uint32_t index = append();
    store(index, node);
    if (other.isCollapsed(i)) setCollapsed(index, true);
  }
}

void NodeStore::setCollapsed(std::uint32_t index, bool collapsed) {
  constexpr std::uint64_t kBit = static_cast<std::uint64_t>(kCollapsed) << 43;
  if (collapsed) {
    records[index].startKindFlagsKey |= kBit;
  } else {
    records[index].startKindFlagsKey &= ~kBit;
  }
}

void NodeStore::truncate(std::size_t count) {
  if (count >= records.size()) return;
  records.resize(count);
  while (!wideKeys.empty() && wideKeys.back().index >= count) wideKeys.pop_back();
}

void NodeStore::clear() {
  std::vector<Record>().swap(records);
  std::vector<WideKey>().swap(wideKeys);
}

const NodeStore::WideKey& NodeStore::wideKey(std::uint32_t index) const {
  return *std::lower_bound(wideKeys.begin(), wideKeys.end(), index,
                           [](const WideKey& key, std::uint32_t wanted) { return key.index < wanted; });
}

}  // namespace zt::json
