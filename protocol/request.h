// A request read once, where its text arrives: its nesting checked before any recursive
// work (so no text can exhaust the stack, here or in any later copy or serialisation), then
// parsed as strict JSON and its "id" and "type" taken out. Every road reads requests here;
// a failure is the envelope's ErrorReply. Thread-neutral.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/protocol.h"

namespace zt {

// Arrays and objects nested deeper than this refuse the whole request text.
inline constexpr std::size_t kMaxRequestDepth = 256;

struct Request {
  Json message;      // the parsed object
  Json id;           // its "id", null when absent
  std::string type;  // its "type"
};

// The request, or nothing with `errorReply` set: "INVALID_JSON" with id null for text that
// is not one JSON value; "INVALID_REQUEST" with id null for text nested deeper than
// kMaxRequestDepth (such an id is never echoed); "INVALID_REQUEST" with the id for a value
// that is not an object or has no string "type".
std::optional<Request> readRequest(std::string_view text, Json& errorReply);

// True when the arrays and objects of `text` (brackets and braces outside strings) nest
// deeper than `limit`; text that is not JSON is measured all the same.
bool nestsDeeperThan(std::string_view text, std::size_t limit);

}  // namespace zt
