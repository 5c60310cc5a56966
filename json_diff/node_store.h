// The node records of one document, kept compact because documents of gigabytes hold tens
// of millions of them: 32 bytes a record (40-bit offsets, the value's length instead of its
// end, the key's distance before the value), decoded into a JsonNode on every read. A String
// with escapes keeps its decodedStrings index in the child fields it has no use for. Records
// are written by the parser and by the materialising of collapsed subtrees, on one thread
// at a time; reads may run on several threads while nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "json_diff/json_node.h"

namespace zt::json {

class NodeStore {
 public:
  // The record as a JsonNode (every field as the parser set it). Inline: matching reads
  // millions of records, and each read uses only a few of the fields.
  JsonNode operator[](std::uint32_t index) const;
  std::size_t size() const { return records.size(); }
  bool empty() const { return records.empty(); }
  std::size_t capacity() const { return records.capacity(); }
  void reserve(std::size_t count) { records.reserve(count); }
  // Appends an empty record; returns its index.
  std::uint32_t append();
  // Appends the record of `node`; returns its index. A String with kEscapedString keeps
  // `decodedIndex`, the decodedStrings index of its text (ignored for other nodes).
  std::uint32_t push(const JsonNode& node, std::uint32_t decodedIndex = 0);
  // Encodes `node` into the record at `index`, as push() does. Offsets must stay below 2^40.
  void store(std::uint32_t index, const JsonNode& node, std::uint32_t decodedIndex = 0);
  // The decodedStrings index of a String with kEscapedString; meaningless for other nodes.
  std::uint32_t decodedIndex(std::uint32_t index) const { return records[index].childCount; }
  // Drops the records from `count` on.
  void truncate(std::size_t count);
  // A store built apart, and how far its indices move when appended: childIndex positions
  // by childShift, the decodedStrings indices of escaped keys and strings by decodedShift.
  struct ShiftedPart {
    NodeStore* store = nullptr;
    std::uint32_t childShift = 0;
    std::uint32_t decodedShift = 0;
  };
  // Moves the records of the parts to the end, in order; the parts are left empty. They are
  // copied at once, a thread each, and their memory is handed back as it is copied: merging
  // the pieces of a big document moves tens of millions of records, and a second copy of
  // them would set the document's peak memory.
  void appendShifted(const std::vector<ShiftedPart>& parts);
  // Drops every record and the memory they used.
  void clear();

  // A container whose children are not in the store (collapsed by the parser, read again
  // from the text when asked for): its firstChild reads -1 while its childCount is kept.
  bool isCollapsed(std::uint32_t index) const { return (storedFlags(index) & kCollapsed) != 0; }
  void setCollapsed(std::uint32_t index, bool collapsed);
  // Sets the childIndex position of a container's children (after materialising them).
  void setFirstChild(std::uint32_t index, std::int32_t firstChild) { records[index].firstChild = firstChild; }

  // Starts loading a record (kNoIndex and indices past the end: nothing).
  void prefetch(std::uint32_t index) const {
    if (index < records.size()) __builtin_prefetch(&records[index]);
  }
  // The memory the records are written into, for faulting it in ahead of the writer.
  void* data() { return records.data(); }
  static constexpr std::size_t kRecordBytes = 32;

 private:
  static constexpr std::uint64_t kMask40 = (std::uint64_t{1} << 40) - 1;
  static constexpr std::uint64_t kMaxDistance = (std::uint64_t{1} << 13) - 1;
  static constexpr std::uint64_t kMaxKeyField = (std::uint64_t{1} << 24) - 1;
  // Without member initialisers: room made for copies is not written twice.
  struct Record {
    std::uint64_t hash;
    // Bits 0-39 valueStart, 40-42 kind, 43-50 flags, 51-63 the key's distance before the value.
    std::uint64_t startKindFlagsKey;
    // Bits 0-39 valueEnd - valueStart, 40-63 the key's length, or its decodedStrings index.
    std::uint64_t lengthKey;
    // A String with kEscapedString: -1 and its decodedStrings index.
    std::int32_t firstChild;
    std::uint32_t childCount;
  };
  static_assert(sizeof(Record) == kRecordBytes);
  static constexpr Record kEmptyRecord{0, 0, 0, -1, 0};

  // Leaves records made by resize() unwritten (the copy that follows writes them); records
  // appended one at a time are always written in full.
  template <typename T>
  struct UnwrittenAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UnwrittenAllocator<U>;
    };
    UnwrittenAllocator() = default;
    template <typename U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
      ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
    friend bool operator==(const UnwrittenAllocator&, const UnwrittenAllocator&) { return true; }
  };

  // Key fields too wide for their bits (a key of more than 16 MB, or further than 8 KB
  // before its value), kept beside the records in index order.
  struct WideKey {
    std::uint32_t index;
    std::uint64_t distance;
    std::uint32_t keyField;
  };

  // Flags kept in the record besides the public node_flag bits.
  static constexpr std::uint8_t kCollapsed = 64;  // children not in the store
  static constexpr std::uint8_t kWideKey = 128;   // key fields in wideKeys
  static constexpr std::uint8_t kPublicFlags = 63;

  std::uint8_t storedFlags(std::uint32_t index) const {
    return static_cast<std::uint8_t>(records[index].startKindFlagsKey >> 43);
  }
  const WideKey& wideKey(std::uint32_t index) const;
  // Encodes into `record`, with the kept flags (the collapsed bit) added; records a wide key
  // under `index`. Inline: it runs for every value the parser keeps.
  void encode(std::uint32_t index, const JsonNode& node, std::uint32_t decodedIndex, Record& record,
              std::uint8_t kept);
  // A record whose key fields are or become too wide for it, decoded and moved, to be
  // stored once the copies are done.
  struct WideRecord {
    std::uint32_t index;
    JsonNode node;
    std::uint32_t decodedIndex;
  };
  // Copies the part's records to [at, at + size) with their indices moved, releasing the
  // part's memory as it goes; records with wide keys are only copied and come back in `wide`.
  void copyShifted(std::size_t at, const ShiftedPart& part, std::vector<WideRecord>& wide);
  void storeWideKey(std::uint32_t index, std::uint64_t distance, std::uint32_t keyField);

  std::vector<Record, UnwrittenAllocator<Record>> records;
  std::vector<WideKey> wideKeys;
};

inline JsonNode NodeStore::operator[](std::uint32_t index) const {
  const Record& record = records[index];
  const std::uint8_t stored = static_cast<std::uint8_t>(record.startKindFlagsKey >> 43);
  JsonNode node;
  node.hash = record.hash;
  node.valueStart = record.startKindFlagsKey & kMask40;
  node.valueEnd = node.valueStart + (record.lengthKey & kMask40);
  node.kind = static_cast<NodeKind>((record.startKindFlagsKey >> 40) & 7);
  node.flags = stored & kPublicFlags;
  node.firstChild = record.firstChild;
  // A String's child fields may hold its decoded text's index: it has no children.
  node.childCount = (stored & node_flag::kEscapedString) != 0 ? 0 : record.childCount;
  std::uint64_t distance = record.startKindFlagsKey >> 51;
  std::uint32_t keyField = static_cast<std::uint32_t>(record.lengthKey >> 40);
  if ((stored & kWideKey) != 0) {
    const WideKey& wide = wideKey(index);
    distance = wide.distance;
    keyField = wide.keyField;
  }
  node.entryStart = node.valueStart - distance;
  if (distance != 0) {
    // A member: the key's text follows the quote at entryStart, unless it had escapes.
    const bool escaped = (stored & node_flag::kEscapedKey) != 0;
    node.keyRef = escaped ? static_cast<std::int32_t>(keyField) : static_cast<std::int32_t>(node.entryStart + 1);
    node.keyLength = escaped ? 0 : keyField;
  }
  return node;
}

inline void NodeStore::store(std::uint32_t index, const JsonNode& node, std::uint32_t decodedIndex) {
  Record& record = records[index];
  encode(index, node, decodedIndex, record, static_cast<std::uint8_t>(record.startKindFlagsKey >> 43) & kCollapsed);
}

inline std::uint32_t NodeStore::push(const JsonNode& node, std::uint32_t decodedIndex) {
  // Encoded in place: a record built apart and copied in would be read back in halves
  // just written, which stalls.
  const std::uint32_t index = static_cast<std::uint32_t>(records.size());
  encode(index, node, decodedIndex, records.emplace_back(), 0);
  return index;
}

inline void NodeStore::encode(std::uint32_t index, const JsonNode& node, std::uint32_t decodedIndex, Record& record,
                              std::uint8_t kept) {
  const std::uint64_t distance = node.hasKey() ? node.valueStart - node.entryStart : 0;
  const std::uint32_t keyField =
      node.hasFlag(node_flag::kEscapedKey) ? static_cast<std::uint32_t>(node.keyRef) : node.keyLength;
  const bool wide = distance > kMaxDistance || keyField > kMaxKeyField;
  const std::uint8_t flags = static_cast<std::uint8_t>((node.flags & kPublicFlags) | kept | (wide ? kWideKey : 0));
  record.hash = node.hash;
  record.startKindFlagsKey = (node.valueStart & kMask40) | (static_cast<std::uint64_t>(node.kind) << 40) |
                             (static_cast<std::uint64_t>(flags) << 43) | ((wide ? 0 : distance) << 51);
  record.lengthKey = ((node.valueEnd - node.valueStart) & kMask40) |
                     (static_cast<std::uint64_t>(wide ? 0 : keyField) << 40);
  const bool escapedString = node.hasFlag(node_flag::kEscapedString);  // set on Strings only
  record.firstChild = escapedString ? -1 : node.firstChild;
  record.childCount = escapedString ? decodedIndex : node.childCount;
  if (wide) storeWideKey(index, distance, keyField);
}

}  // namespace zt::json
