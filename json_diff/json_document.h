// One side of a comparison: its path, its text and the node store built from that text.
// Owned by JsonSession; rebuilt by parseDocument after every change of the text. Nodes refer
// into the text and into decodedStrings, so both must outlive every view taken from them.
// The store may hold collapsed containers whose children are read again from the text on
// the first children() call: that writes the store, so it is never made from several
// threads at once. The edit history of a side lives in JsonEditHistory, beside the session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "json_diff/decoded_strings.h"
#include "json_diff/json_node.h"
#include "json_diff/mapped_text.h"
#include "json_diff/node_store.h"

namespace zt::json {

struct JsonDocument {
  std::filesystem::path path;  // used for every file-system call
  std::string pathText;        // UTF-8, as the request gave it or as a save rewrote it
  std::string name;            // last path component
  MappedText text;
  NodeStore nodes;                        // pre-order, materialised subtrees appended
  std::vector<std::uint32_t> childIndex;  // children of each container form one run
  // Decoded keys and strings that had escapes, found from their nodes' records.
  DecodedStrings decodedStrings;
  std::uint32_t root = kNoIndex;
  bool isNdjson = false;  // read as a stream of records (also a wrapped JSON document)
  bool dirty = false;     // text differs from the file last loaded or saved
  std::size_t readPieces = 0;  // pieces the last parse read at once; 0 when read whole
  // Reads collapsed subtrees again; made on first use.
  std::unique_ptr<simdjson::ondemand::parser> subtreeParser;

  // Empties the node store (nodes, childIndex, decoded texts, root, isNdjson); keeps text.
  void clearNodeStore();
  // Node store and text released, flags cleared; path fields kept.
  void clear();

  bool hasRoot() const { return root != kNoIndex; }
  std::string_view bytes() const { return text.textView(); }
  // Node index of the i-th child of a container whose children are in the store (i <
  // childCount); children() makes sure of that.
  std::uint32_t childAt(const JsonNode& node, std::uint32_t i) const {
    return childIndex[node.firstChildPosition() + i];
  }
  // The children's node indices of a container, in document order (empty for a scalar),
  // read again from the text first when the container is collapsed. Valid until the next
  // container is read again.
  std::span<const std::uint32_t> children(std::uint32_t container) const;
  // Key of a member (decoded when it had escapes); empty for a non-member.
  std::string_view keyText(const JsonNode& node) const;
  // Decoded text of a String node (raw bytes between the quotes when it has no escapes).
  std::string_view stringText(std::uint32_t nodeIndex) const;
  // The bytes from valueStart to valueEnd, clamped to the text.
  std::string_view rawText(const JsonNode& node) const;
};

}  // namespace zt::json
