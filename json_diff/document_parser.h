// Builds the node store of a document from its current text with simdjson's on-demand
// parser (one document) or its multi-document reader (NDJSON). Worker thread only; the
// parser is the caller's (two parses may run at once, each with a parser of its own). The
// parser's buffers, which grow to the size of the text, are released afterwards. Failures return the message and leave the store empty.
#pragma once

#include <optional>
#include <string>

#include <simdjson.h>

#include "json_diff/json_document.h"

namespace zt::json {

// Parses the document's text into its node store; asStream reads it as NDJSON records.
// A JSON text followed by more values falls back to the stream reader.
std::optional<std::string> parseDocument(JsonDocument& document, simdjson::ondemand::parser& parser,
                                         bool asStream);

// Turns a parsed, non-stream document with a root into a one-record stream.
void wrapAsStream(JsonDocument& document);

}  // namespace zt::json
