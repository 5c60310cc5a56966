// Builds the node store of a document from its current text with simdjson's on-demand
// parser (one document) or its multi-document reader (NDJSON). Worker thread only; the
// parser is the session's. Failures return the message and leave the store empty.
#pragma once

#include <optional>
#include <string>

#include <simdjson.h>

#include "json_diff/json_document.h"

namespace zt::json {

// What happens to the parser's buffers (they grow to the size of the text) after a parse.
enum class ParserBuffers {
  Release,  // freed: the node store holds everything later work needs
  Keep,     // kept for another parse that follows at once (the other side of an open)
};

// Parses the document's text into its node store; asStream reads it as NDJSON records.
// A JSON text followed by more values falls back to the stream reader.
std::optional<std::string> parseDocument(JsonDocument& document, simdjson::ondemand::parser& parser,
                                         bool asStream, ParserBuffers buffers = ParserBuffers::Release);

// Turns a parsed, non-stream document with a root into a one-record stream.
void wrapAsStream(JsonDocument& document);

}  // namespace zt::json
