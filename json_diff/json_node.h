// One value of a parsed document: byte offsets into the document's text plus a structural
// hash, as JsonDocument::nodes hands it out (the store keeps it in a compact form). Nodes
// are created in pre-order; indices are 32-bit, kNoIndex (0xFFFFFFFF, the -1 of the signed
// fields) marks "none".
#pragma once

#include <cstdint>

namespace zt::json {

inline constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

enum class NodeKind : std::uint8_t { Object = 0, Array = 1, String = 2, Number = 3, Boolean = 4, Null = 5 };

inline bool isContainer(NodeKind kind) { return kind == NodeKind::Object || kind == NodeKind::Array; }

// Bits of JsonNode::flags.
namespace node_flag {
inline constexpr std::uint8_t kTrue = 1;           // the Boolean is true
inline constexpr std::uint8_t kEscapedString = 2;  // a String whose decoded text is in decodedStrings
inline constexpr std::uint8_t kEscapedKey = 4;     // keyRef is a decodedStrings index
inline constexpr std::uint8_t kBigInteger = 8;     // integer of magnitude above 2^53
inline constexpr std::uint8_t kStreamRoot = 16;    // synthetic root of a stream of records
// The Number is beyond 64-bit integers or finite doubles: it is held, hashed and compared
// only as its text (an integer among them also has kBigInteger).
inline constexpr std::uint8_t kRawNumber = 32;
}  // namespace node_flag

struct JsonNode {
  std::uint64_t hash = 0;        // never 0 once built
  std::uint64_t valueStart = 0;  // first byte of the value
  std::uint64_t valueEnd = 0;    // one past its last byte
  std::uint64_t entryStart = 0;  // opening quote of the key for a member, else valueStart
  std::int32_t firstChild = -1;  // position in childIndex; -1 for no children
  std::uint32_t childCount = 0;
  // Member key: text offset of the key's first byte, or a decodedStrings index when the key
  // has escapes; -1 for a non-member. Read it through keyOffset(): offsets use all 32 bits.
  std::int32_t keyRef = -1;
  std::uint32_t keyLength = 0;  // raw key length; 0 when the key has escapes
  NodeKind kind = NodeKind::Null;
  std::uint8_t flags = 0;

  bool hasKey() const { return keyRef != -1 || (flags & node_flag::kEscapedKey) != 0; }
  std::uint32_t keyOffset() const { return static_cast<std::uint32_t>(keyRef); }
  std::uint32_t firstChildPosition() const { return static_cast<std::uint32_t>(firstChild); }
  bool isContainer() const { return zt::json::isContainer(kind); }
  bool hasFlag(std::uint8_t flag) const { return (flags & flag) != 0; }
};

}  // namespace zt::json
