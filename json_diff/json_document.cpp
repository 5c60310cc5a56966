/*
 * Hands out views of keys, strings, raw values and child lists from the node store, and empties
 * that store. Text without escapes is cut straight from the document's bytes; text with escapes
 * comes from decodedStrings. Offsets are clamped to the text, so a range beyond it gives a shorter
 * or empty view.
 */
#include "json_diff/json_document.h"

#include <algorithm>

#include "json_diff/document_parser.h"

namespace zt::json {

void JsonDocument::clearNodeStore() {
  nodes.clear();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<std::uint32_t>().swap(childIndex);
  decodedStrings.clear();
  root = kNoIndex;
  isNdjson = false;
  readPieces = 0;
}

void JsonDocument::clear() {
  clearNodeStore();
  text.release();
  subtreeParser.reset();
  dirty = false;
}

std::span<const std::uint32_t> JsonDocument::children(std::uint32_t container) const {
  // Reading a collapsed subtree again only fills in what the store left out: the
  // document's values do not change, so this is allowed on a const document.
  if (nodes.isCollapsed(container)) materializeChildren(const_cast<JsonDocument&>(*this), container);
  // Fetched after the call above, which writes the store: an earlier copy could still describe the
  // collapsed state.
  const JsonNode node = nodes[container];
  if (node.childCount == 0) return {};
  return {childIndex.data() + node.firstChildPosition(), node.childCount};
}

std::string_view JsonDocument::keyText(const JsonNode& node) const {
  // Tested first because keyOffset() has two meanings: an index into decodedStrings with this
  // flag, a byte offset without it.
  if (node.hasFlag(node_flag::kEscapedKey)) {
    std::uint32_t index = node.keyOffset();
    return index < decodedStrings.size() ? decodedStrings[index] : std::string_view();
  }
  if (node.keyRef == -1) return {};
  std::string_view all = bytes();
  std::size_t start = std::min<std::size_t>(node.keyOffset(), all.size());
  return all.substr(start, node.keyLength);
}

std::string_view JsonDocument::stringText(std::uint32_t nodeIndex) const {
  const JsonNode& node = nodes[nodeIndex];
  if (node.hasFlag(node_flag::kEscapedString)) {
    const std::uint32_t decoded = nodes.decodedIndex(nodeIndex);
    return decoded < decodedStrings.size() ? decodedStrings[decoded] : std::string_view();
  }
  // Too short to hold both quotes. Otherwise they are cut off: "ab" at 10 to 14 gives bytes 11 and
  // 12.
  if (node.valueEnd < node.valueStart + 2) return {};
  std::string_view all = bytes();
  std::size_t start = std::min<std::size_t>(node.valueStart + 1, all.size());
  std::size_t end = std::min<std::size_t>(node.valueEnd - 1, all.size());
  return all.substr(start, end - start);
}

std::string_view JsonDocument::rawText(const JsonNode& node) const {
  std::string_view all = bytes();
  std::size_t start = std::min<std::size_t>(node.valueStart, all.size());
  // The max keeps end from falling below start, where the subtraction would wrap.
  std::size_t end = std::min<std::size_t>(std::max(node.valueEnd, node.valueStart), all.size());
  return all.substr(start, end - start);
}

}  // namespace zt::json
