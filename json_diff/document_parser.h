// Builds the node store of a document from its current text with simdjson's on-demand
// parser (one document) or its multi-document reader (NDJSON). Worker thread only; the
// parser is the caller's (two parses may run at once, each with a parser of its own). The
// parser's buffers, which grow to the size of the text, are released afterwards. Failures return the message and leave the store empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <simdjson.h>

#include "json_diff/json_document.h"
#include "protocol/cancel_signal.h"

namespace zt::json {

// How much of a document the node store keeps, and how it is read. In a text of at least
// wholeBelowBytes, a container of at most collapseUpToBytes keeps only its own record and
// its subtree is read again from the text when asked for; the root and objects that are
// array elements always keep their children (key matching reads them). Shorter texts are
// kept whole. A stream, or the root array of a document kept in part, of at least two
// pieces of pieceBytes is read in pieces at once (an array in windows of an eighth of one);
// with pieceBytes 0 everything is read from end to end. A document read alone (one side
// parsed again after an edit) may read twice as many pieces at once: the processors are
// not shared with the other side.
struct StoreShape {
  std::uint64_t wholeBelowBytes = 16u << 20;
  std::uint64_t collapseUpToBytes = 4096;
  std::uint64_t pieceBytes = 16u << 20;
  bool alone = false;

  bool collapses(std::uint64_t textLength) const { return collapseUpToBytes > 0 && textLength >= wholeBelowBytes; }
  static StoreShape whole() { return {~std::uint64_t{0}, 0, 16u << 20}; }
};

// Parses the document's text into its node store; asStream reads it as NDJSON records.
// A JSON text followed by more values falls back to the stream reader. A raised `cancel`
// (may be null) stops the parse within a few thousand values with "Cancelled.".
std::optional<std::string> parseDocument(JsonDocument& document, simdjson::ondemand::parser& parser,
                                         bool asStream, const StoreShape& shape = StoreShape(),
                                         const CancelSignal* cancel = nullptr);

// Reads the children of a collapsed container again from the text into the store (the
// whole subtree); no-op for other nodes. Throws when the text no longer reads as it did.
void materializeChildren(JsonDocument& document, std::uint32_t container);

// Turns a parsed, non-stream document with a root into a one-record stream.
void wrapAsStream(JsonDocument& document);

}  // namespace zt::json
