/*
 * Request text goes through a flat bracket count, then the JSON parser, then a check for an object
 * with a string type. The stage that fails fills errorReply, which is otherwise left untouched.
 */
#include "protocol/request.h"

namespace zt {

// The scan keeps three variables and does not recurse, so deep text costs it no stack. With limit
// 2, [[]] passes and [[[ stops at the third bracket.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped whole, so an escaped quote does not end the
      // string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // Extra closers leave the unsigned depth at 0 rather than wrapping it.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

std::optional<Request> readRequest(std::string_view text, Json& errorReply) {
  if (nestsDeeperThan(text, kMaxRequestDepth)) {
    errorReply = makeErrorReply(nullptr, "INVALID_REQUEST",
                                "Request nests deeper than " + std::to_string(kMaxRequestDepth) + " levels.");
    return std::nullopt;
  }
  Request request;
  try {
    request.message = Json::parse(text);
  } catch (const Json::parse_error& error) {
    errorReply = makeErrorReply(nullptr, "INVALID_JSON", std::string("Invalid JSON request: ") + error.what());
    return std::nullopt;
  }
  Json& message = request.message;
  if (message.is_object()) {
    // Taken before the type check, so the error below can carry it.
    if (auto id = message.find("id"); id != message.end()) request.id = *id;
    if (auto type = message.find("type"); type != message.end() && type->is_string()) {
      request.type = type->get<std::string>();
      return request;
    }
  }
  errorReply = makeErrorReply(request.id, "INVALID_REQUEST", "Request must be an object with a string 'type' field.");
  return std::nullopt;
}

}  // namespace zt
