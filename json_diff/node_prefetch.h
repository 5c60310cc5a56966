// Loops over the elements of big arrays read a few nodes of each element, which lie a
// record's length apart in the node store, beyond the processor's own look-ahead (it stops
// at page boundaries). They ask for that memory a few elements ahead of use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "json_diff/json_document.h"

namespace zt::json {

// How many elements ahead the loops ask for memory.
inline constexpr std::size_t kPrefetchDistance = 16;

// Starts loading the record of a node (kNoIndex: nothing).
inline void prefetchNode(const JsonDocument& document, std::uint32_t node) {
  document.nodes.prefetch(node);
}

// Starts loading the bytes of the text at an offset.
inline void prefetchText(const JsonDocument& document, std::uint64_t offset) {
  const std::string_view text = document.bytes();
  if (offset < text.size()) __builtin_prefetch(text.data() + offset);
}

}  // namespace zt::json
