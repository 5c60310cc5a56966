// The file-system bridge: answers every fs.* request, confined to the two launch roots.
// Owned by the request worker and called only on its thread, one request at a time; no
// request changes the roots. Every call returns exactly one reply text, failures included
// (the bridge's own error form {"type":"error","id","message"}); nothing is thrown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/protocol.h"
#include "fs_bridge/path_authorization.h"
#include "platform/file_stat.h"

namespace zt::fs {

class FsBridge {
 public:
  FsBridge(std::filesystem::path left, std::filesystem::path right);

  // One request text in, one reply text out.
  std::string handleFsRequest(const std::string& requestText);
  // The same for a request the worker has already parsed.
  std::string handleFsRequest(const Json& request);

  // The root of `side` ("right" exactly selects the right root, anything else the left)
  // joined with `relativePath`, or nothing when the path is not authorized. A delete
  // passes LinkMode::NoFollow so that a link named last is itself the target.
  std::optional<AuthorizedPath> resolvePath(std::string_view side, std::string_view relativePath,
                                            platform::LinkMode lastComponent = platform::LinkMode::Follow) const;

  // Replaces both roots. Worker thread only, between requests. No page request reaches
  // this: the host calls it for paths the user picked in its own native dialogs.
  void resetRoots(std::filesystem::path left, std::filesystem::path right);

 private:
  std::string answer(const Json& request, const Json& id) const;

  std::filesystem::path fsSessionLeft;
  std::filesystem::path fsSessionRight;
};

}  // namespace zt::fs
