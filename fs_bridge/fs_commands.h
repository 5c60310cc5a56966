// The fs.* commands, run once their path has passed authorization. Each returns its result
// object, whose members become the reply's own, or {"error": message} for a failure (with a
// "code" member where the failure has a code of its own: "NOT_FOUND"). fs.read returns its
// whole reply text on success, written directly around its large Base64 payload. Worker
// thread; failures are values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fs_bridge/path_authorization.h"
#include "protocol/protocol.h"

namespace zt::fs {

// fs.read refuses files above this size: the bytes, their Base64 text and the reply text
// must all fit in memory at once, and the page must hold the text as one string.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

// {"error": message}, with "code" when `code` is not empty.
Json failure(std::string_view message, std::string_view code = "");

// The "fsRead" reply text for `id`, or the failure.
std::variant<std::string, Json> readFile(const Json& id, const AuthorizedPath& path);
Json writeFile(const AuthorizedPath& path, std::string_view dataBase64);         // "size", "mtime"
Json listFolder(const AuthorizedPath& path);                                     // "entries"
Json statEntry(const AuthorizedPath& path);                                      // "entry"
Json makeFolder(const AuthorizedPath& path);                                     // no members
Json deleteEntry(const AuthorizedPath& path);                                    // no members
Json compareSides(const AuthorizedPath& left, const AuthorizedPath& right);      // "same", "binary"
Json hashEntry(const AuthorizedPath& path);                                     // "hash", "size"

}  // namespace zt::fs
