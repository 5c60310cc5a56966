#include "json_diff/node_store.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "json_diff/parallel_work.h"
#include "platform/memory_release.h"

namespace zt::json {

std::uint32_t NodeStore::append() {
  records.push_back(kEmptyRecord);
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

void NodeStore::appendShifted(const std::vector<ShiftedPart>& parts) {
  std::vector<std::size_t> starts;
  std::size_t total = records.size();
  for (const ShiftedPart& part : parts) {
    starts.push_back(total);
    total += part.store->size();
  }
  records.resize(total);
  std::vector<std::vector<WideRecord>> wide(parts.size());
  std::vector<std::function<void()>> copies;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    copies.emplace_back([&, p] {
      copyShifted(starts[p], parts[p], wide[p]);
      parts[p].store->clear();
    });
  }
  runTogether(copies);
  // In index order, so that wide keys are appended in order.
  for (const std::vector<WideRecord>& records : wide) {
    for (const WideRecord& record : records) store(record.index, record.node, record.decodedIndex);
  }
}

void NodeStore::copyShifted(std::size_t at, const ShiftedPart& part, std::vector<WideRecord>& wide) {
  const NodeStore& other = *part.store;
  const Record* from = other.records.data();
  constexpr std::uint64_t kEscapedKeyBit = static_cast<std::uint64_t>(node_flag::kEscapedKey) << 43;
  constexpr std::uint64_t kWideKeyBit = static_cast<std::uint64_t>(kWideKey) << 43;
  constexpr int kEscapedStringShift = 43 + std::countr_zero(node_flag::kEscapedString);
  const std::uint64_t keyShift = static_cast<std::uint64_t>(part.decodedShift) << 40;
  const bool shiftFits = part.decodedShift <= kMaxKeyField;
  const std::uint64_t widestField = shiftFits ? (kMaxKeyField - part.decodedShift) << 40 : 0;
  // Copied a block at a time, each block's pages handed back once it is copied.
  constexpr std::size_t kBlock = 32768;
  for (std::size_t block = 0; block < other.size(); block += kBlock) {
    const std::size_t blockEnd = std::min(other.size(), block + kBlock);
    for (std::size_t i = block; i < blockEnd; ++i) {
      Record record = from[i];
      if (record.firstChild >= 0) {
        record.firstChild = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.firstChild) + part.childShift);
      }
      // An escaped string's decodedStrings index moves too (the merged count fits 32 bits).
      // Without a branch: whether a value has escapes is not predictable.
      const std::uint32_t escapedString =
          static_cast<std::uint32_t>((record.startKindFlagsKey >> kEscapedStringShift) & 1);
      record.childCount += part.decodedShift & (0u - escapedString);
      if ((record.startKindFlagsKey & (kEscapedKeyBit | kWideKeyBit)) != 0) {
        // An escaped key's field is its decodedStrings index, which moves; a key kept beside,
        // or one whose index would outgrow its bits, is stored again afterwards.
        if ((record.startKindFlagsKey & kWideKeyBit) == 0 && shiftFits && (record.lengthKey & ~kMask40) <= widestField) {
          record.lengthKey += keyShift;
        } else {
          JsonNode node = other[static_cast<std::uint32_t>(i)];
          if (node.firstChild >= 0) node.firstChild = record.firstChild;
          if (node.hasFlag(node_flag::kEscapedKey)) node.keyRef = static_cast<std::int32_t>(node.keyOffset() + part.decodedShift);
          wide.push_back({static_cast<std::uint32_t>(at + i), node, record.childCount});
        }
      }
      records[at + i] = record;
    }
    platform::releasePages(const_cast<Record*>(from) + block, (blockEnd - block) * kRecordBytes);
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
  decltype(records)().swap(records);
  std::vector<WideKey>().swap(wideKeys);
}

const NodeStore::WideKey& NodeStore::wideKey(std::uint32_t index) const {
  return *std::lower_bound(wideKeys.begin(), wideKeys.end(), index,
                           [](const WideKey& key, std::uint32_t wanted) { return key.index < wanted; });
}

}  // namespace zt::json
