// The file-system bridge: answers every fs.* request, confined to the two launch roots.
// Owned by the request worker and called only on its thread; the roots are fixed when the
// bridge is made and no request changes them.
#pragma once

#include <filesystem>
#include <string>

#include "core/protocol.h"

namespace zt::fs {

class FsBridge {
 public:
  FsBridge(std::filesystem::path left, std::filesystem::path right);

  // One request text in, one reply text out (the bridge's own error form on failure).
  std::string handleFsRequest(const std::string& requestText);
  // The same for a request the worker has already parsed.
  std::string handleFsRequest(const Json& request);

 private:
  std::filesystem::path fsSessionLeft;
  std::filesystem::path fsSessionRight;
};

}  // namespace zt::fs
