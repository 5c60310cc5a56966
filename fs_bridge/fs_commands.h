// The fs.* commands, run once their path has passed authorization. Each returns its one
// reply object: the success reply, or the bridge's error form {"type":"error","id",
// "message"} for an expected failure; fs.read returns the reply text itself, written
// directly around its large Base64 payload. Worker thread; failures are replies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/protocol.h"
#include "fs_bridge/path_authorization.h"

namespace zt::fs {

// fs.read refuses files above this size: the bytes, their Base64 text and the reply text
// must all fit in memory at once, and the page must hold the text as one string.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

Json fsErrorReply(const Json& id, std::string_view message);

std::string readFile(const Json& id, const AuthorizedPath& path);                         // "fsRead"
Json writeFile(const Json& id, const AuthorizedPath& path, std::string_view dataBase64);  // "fsWrite"
Json listFolder(const Json& id, const AuthorizedPath& path);                              // "fsList"
Json statEntry(const Json& id, const AuthorizedPath& path);                               // "fsStat"
Json makeFolder(const Json& id, const AuthorizedPath& path);                              // "fsOk"
Json deleteEntry(const Json& id, const AuthorizedPath& path);                             // "fsOk"
Json compareSides(const Json& id, const AuthorizedPath& left, const AuthorizedPath& right);  // "fsCompare"

}  // namespace zt::fs
